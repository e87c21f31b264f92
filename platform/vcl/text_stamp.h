// What one text call leaves on a surface of one colour, learnt once so that the
// same call can be repeated as a copy of pixels.
//
// A stamp is learnt from two pictures of the same call, drawn at the same
// point: one on the background colour, one on its inverse. A pixel that comes
// out the same on both is opaque (a filled box, fully covered ink): its value
// does not depend on what lay under it. A pixel that stays the background on
// the first and the inverse on the second was not touched. Any other pixel is
// ink blended with what lay under it, and its value is known only where that
// was the background.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

class TTextStamp {
 public:
  // An empty stamp: draws nothing, and is not Learnt().
  TTextStamp() = default;

  // onBackground and onInverse: 32-bit pictures of the same size and format,
  // filled with background and inverse (its complement) before the call drew
  // at point. A stamp whose pixels reach the pictures' border is not learnt:
  // the call may draw beyond what the pictures hold.
  static TTextStamp Learn(const QImage& onBackground, QRgb background, const QImage& onInverse,
                          QRgb inverse, QPoint point);

  bool Learnt() const { return FLearnt; }
  // The pixels it changes, from the call's point.
  const QRect& Bounds() const { return FBounds; }

  // Puts the pixels with the call's point at (x, y) of a 32-bit picture in
  // the format the stamp was learnt in (width x height pixels, rows stride
  // pixels apart), clipped to it. When a blended pixel would fall on anything
  // but background, nothing is changed and the result is false: the caller
  // then has to draw the call itself.
  bool Apply(QRgb* bits, int stride, int width, int height, int x, int y, QRgb background) const;

 private:
  struct Span {
    int dx = 0, dy = 0;  // first pixel, from the call's point
    int length = 0;
    int first = 0;  // index of its first value in FPixels
    bool blended = false;
  };

  bool FLearnt = false;
  bool FBlended = false;  // some span is blended
  QRect FBounds;
  std::vector<Span> FSpans;
  std::vector<QRgb> FPixels;  // opaque values, and blended values over the background
};
