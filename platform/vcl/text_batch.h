// A canvas's text calls gathered into one picture of the whole device, drawn
// onto it in one go at the end: a full screen of one-character calls costs a
// copy of pixels per call instead of a text layout and a glyph blit each.
//
// The picture starts as the background the device holds and takes every call
// in order (text, and rectangles filled with one colour), so what it ends with
// is what the calls would have drawn on the device. A one-byte call is put as the stamp learnt from
// the first such call in the same font, font colour and brush (see text_stamp.h); the others, and
// a stamp whose blended ink would fall on earlier ink, are drawn for real into
// the picture by the caller. Only the part of the picture that calls reached
// is drawn onto the device.
#pragma once

#include "vcl/colors.h"
#include "vcl/glyph_cache.h"
#include "vcl/text_stamp.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TTextBatch {
 public:
  // A call drawn on painter with its point at (x, y), in the canvas's current
  // font, colours and text.
  using DrawCall = std::function<void(QPainter& painter, int x, int y)>;

  TTextBatch();
  ~TTextBatch();
  TTextBatch(const TTextBatch&) = delete;
  TTextBatch& operator=(const TTextBatch&) = delete;

  // Starts a batch for target, whose device holds background wherever target
  // may paint. False, and no batch, when the device is not a plain 32-bit
  // picture at one pixel per unit that target paints without a transform,
  // clip, opacity or blending of its own: the calls are then drawn directly.
  bool Begin(QPainter* target, const QFont& font, TColor background);
  bool Active() const { return FTarget != nullptr; }

  // The font of the calls from now on; stamps of another font are dropped.
  void SetFont(const QFont& font);

  // The stamp of the call of one Windows-1252 byte, or null when it has not
  // been learnt yet; Learn learns it from the call drawn by draw.
  const TTextStamp* Find(std::uint8_t byte, TColor fontColor, TColor brush) {
    const std::optional<TTextStamp>& stamp = StampsFor(fontColor, brush).byByte[byte];
    return stamp ? &*stamp : nullptr;
  }
  // metrics are the font's, advance the width of the call's box.
  const TTextStamp& Learn(std::uint8_t byte, TColor fontColor, TColor brush,
                          const QFontMetrics& metrics, int advance, const DrawCall& draw);

  // Puts the call as its stamp, with its point at (x, y). False when the
  // caller has to draw it for real on Painter().
  bool Put(const TTextStamp& stamp, int x, int y) {
    if (!stamp.Learnt() ||
        !stamp.Apply(FBits, FStride, FPicture.width(), FPicture.height(), x, y, FBackgroundPixel))
      return false;
    FReached |= stamp.Bounds().translated(x, y);
    return true;
  }

  // Fills a rectangle of the picture with an opaque colour.
  void Fill(const QRect& rect, TColor colour);
  // Puts a glyph's box with its top-left at (x, y), in opaque colours.
  void Put(const TGlyph& glyph, int x, int y, QRgb fg, QRgb bg) {
    glyph.Put(FBits, FStride, FPicture.width(), FPicture.height(), x, y, fg, bg);
    FReached |= QRect(QPoint(x, y), glyph.Size());
  }

  // The painter of the picture, for calls drawn for real.
  QPainter& Painter();

  // Draws the picture onto the target and ends the batch.
  void End();

 private:
  struct Stamps {
    TColor fontColor = clBlack;
    TColor brush = clBlack;
    std::array<std::optional<TTextStamp>, 256> byByte;
  };

  Stamps& StampsFor(TColor fontColor, TColor brush) {
    if (FLastStamps && FLastStamps->fontColor == fontColor && FLastStamps->brush == brush)
      return *FLastStamps;
    return FindStamps(fontColor, brush);
  }
  Stamps& FindStamps(TColor fontColor, TColor brush);

  // What the learnt stamps were drawn with and on.
  QFont FFont;
  TColor FBackground = clBlack;
  QImage::Format FFormat = QImage::Format_Invalid;
  std::vector<std::unique_ptr<Stamps>> FStamps;
  Stamps* FLastStamps = nullptr;

  QPainter* FTarget = nullptr;
  QImage FPicture;  // background outside FReached
  QRgb* FBits = nullptr;
  int FStride = 0;  // in pixels
  QRgb FBackgroundPixel = 0;
  QRect FReached;  // what calls may have drawn on since the picture was last all background
  std::unique_ptr<QPainter> FPainter;  // on FPicture, while calls are drawn for real
};
