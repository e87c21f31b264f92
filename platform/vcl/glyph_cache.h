// The glyphs of the emulation mode's cells, without colour: how much of each
// pixel of a cell box a character's ink covers (0 to 255), learnt once per
// character, style and box size in the canvas's font, and put into a picture
// in any pair of colours. The cache is looked up by a hash of those four, so
// a screen in 256 colours, and characters beyond Latin-1, cost what one
// colour and ASCII cost.
//
// A box-drawing or block character is drawn as lines and areas that fill the
// box (box_drawing.h); any other character in the font, or a fallback font
// that has it.
#pragma once

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>

#include <cstdint>

class QPainter;
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Styles of a glyph, besides its character.
enum TGlyphStyleFlag : unsigned {
  gsBold = 1,
  gsItalic = 2,
  gsUnderline = 4,
  gsStrike = 8,
  gsDoubleUnderline = 16,
  gsCurlyUnderline = 32,
};
constexpr unsigned kGlyphStyles = 63;

class TGlyph {
 public:
  // The coverage of a picture of the glyph drawn white on black (its red
  // channel).
  static TGlyph FromPicture(const QImage& picture);

  QSize Size() const { return FSize; }
  // Puts the box with its top-left at (x, y) of a 32-bit picture (width x
  // height pixels, rows stride pixels apart), clipped to it: bg where no ink
  // is, fg where it covers a pixel whole, blended between them.
  void Put(QRgb* bits, int stride, int width, int height, int x, int y, QRgb fg, QRgb bg) const;

 private:
  struct Span {
    int dx = 0, dy = 0, length = 0;
    int first = 0;  // index of its first coverage in FCoverage
  };
  QSize FSize;
  std::vector<Span> FSpans;  // the pixels with ink, row by row
  std::vector<std::uint8_t> FCoverage;
};

class TGlyphCache {
 public:
  // The font of the glyphs from now on; those of another font are dropped.
  void SetFont(const QFont& font);
  // The glyph of ch, which stands for the characters of text when text is
  // given (a character with combining marks under a number of its own).
  const TGlyph& Glyph(char32_t ch, unsigned style, QSize box, const std::u32string* text = nullptr);

 private:
  TGlyph Learn(char32_t ch, unsigned style, QSize box, const std::u32string* text) const;

  void DrawLines(QPainter& painter, unsigned style, QSize box) const;

  QFont FFont;
  std::unordered_map<std::uint64_t, std::unique_ptr<TGlyph>> FGlyphs;
};
