// A drawing surface the way the system's code uses one: a font (name, size,
// colour), a brush colour and TextOut of opaque text at a pixel position. It is
// only usable while its owner paints (Painter() non-null); outside a paint
// event its calls draw nothing. Handle() is the HDC with the selected font for
// GetTextMetrics.
#pragma once

#include "vcl/colors.h"
#include "win32/device_context.h"

#include <QFont>
#include <QString>

class QPainter;

class TCanvas {
 public:
  TCanvas();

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

  HDC Handle() { return win32::ToHdc(&FDc); }

  // Set by the widget that owns the canvas around its painting.
  void BeginPaint(QPainter* painter) { FPainter = painter; }
  void EndPaint() { FPainter = nullptr; }
  QPainter* Painter() const { return FPainter; }

 private:
  win32::DeviceContext FDc;
  TColor FFontColor = clBlack;
  TColor FBrushColor = clWhite;
  QPainter* FPainter = nullptr;
};
