// A drawing surface the way the system's code uses one: a font (name, size,
// colour), a brush colour, TextOut of opaque text at a pixel position and
// FillRect with the brush. It is only usable while its owner paints
// (Painter() non-null); outside a paint event its calls draw nothing.
// Handle() is the HDC with the selected font for GetTextMetrics.
//
// A batch (BeginBatch ... EndBatch) gathers the calls of a full redraw into
// one picture that is drawn at the end: the same pixels as drawing each call
// at once, at the cost of a copy per one-character call (text_batch.h).
//
// A paint may be told the region it repaints (a paint event's region, in the
// painter's units): the one-character calls of a batch whose pixels all lie
// outside it are then left out. Every call changes each pixel by what that
// pixel held before, so the pixels inside the region come out the same as
// with every call drawn; a caret's blink repaints the cells under the caret
// instead of the screen.
#pragma once

#include "vcl/colors.h"
#include "vcl/glyph_cache.h"
#include "win32/device_context.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class TTextBatch;

class TCanvas {
 public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  void SetFontName(const QString& name);
  void SetFontSize(int points);
  // A size in pixels instead of points (the toolkit's negative font height).
  void SetFontPixelHeight(int pixels);
  // The size the font reports after SetFontSize, in points.
  int FontSize() const;
  void SetFontColor(TColor color) { FFontColor = color; }
  TColor FontColor() const { return FFontColor; }
  void SetBrushColor(TColor color) { FBrushColor = color; }
  TColor BrushColor() const { return FBrushColor; }
  const QFont& Font() const { return FDc.font; }

  // Text in the font colour on the brush colour, its top-left at (x, y). The
  // bytes are Windows-1252 characters.
  void TextOut(int x, int y, const QString& text);
  void TextOut(int x, int y, const char* cp1252, int length);
  // The rectangle filled with the brush colour.
  void FillRect(const QRect& rect);
  // A cell box of the emulation mode: filled with bg and the glyph of ch
  // (glyph_cache.h) in the style drawn over it in fg, clipped to the box;
  // with text, ch stands for those characters. Colours are opaque
  // 0xAARRGGBB values.
  void CellOut(const QRect& box, char32_t ch, unsigned style, QRgb fg, QRgb bg,
               const std::u32string* text = nullptr);

  HDC Handle() { return win32::ToHdc(&FDc); }

  // Until EndBatch, the text calls of this paint go into one picture that
  // EndBatch draws. The device must hold only background wherever it is
  // painted (a widget that fills itself with that colour before painting).
  // Where its surface cannot take such a picture, the calls draw directly.
  void BeginBatch(TColor background);
  void EndBatch();

  // Set by the widget that owns the canvas around its painting; an empty
  // region repaints everything the painter reaches.
  void BeginPaint(QPainter* painter, const QRegion& region = QRegion());
  void EndPaint();
  QPainter* Painter() const { return FPainter; }

 private:
  // TextOut on painter, with the box of the text filled in the brush colour;
  // DrawByte for a one-byte text, DrawBox with the box's width given.
  void DrawText(QPainter& painter, int x, int y, const QString& text) const;
  void DrawByte(QPainter& painter, int x, int y, std::uint8_t byte) const;
  void DrawBox(QPainter& painter, int x, int y, const QString& text, int advance) const;
  // The font's metrics, and the advance of the text of one byte, measured
  // once after the font changed: a screen of new characters measures each
  // character once instead of at every call.
  const QFontMetrics& Metrics() const;
  int Advance(std::uint8_t byte) const;
  bool Batching() const;
  void FontChanged();

  win32::DeviceContext FDc;
  TColor FFontColor = clBlack;
  TColor FBrushColor = clWhite;
  QPainter* FPainter = nullptr;
  QRegion FRegion;  // of this paint; empty for everything
  mutable std::optional<QFontMetrics> FMetrics;
  mutable std::array<int, 256> FAdvances;  // -1 until measured
  std::unique_ptr<TTextBatch> FBatch;      // made at the first batch, kept for its stamps
  TGlyphCache FGlyphs;
};
