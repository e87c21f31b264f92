/*
 * Turns characters into colourless ink masks and paints them into 32-bit pixels in any two
 * colours. A lookup packs character, style and box size into one key; only a miss runs QPainter,
 * which draws white on black, and the picture is then reduced to runs of inked pixels. Putting a
 * glyph fills its box with the background and blends just those runs. The font is not part of the
 * key, so changing it empties the cache and ends the references handed out before.
 */
#include "vcl/glyph_cache.h"

#include "vcl/box_drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>

namespace {

// a x 255 + b x (255 - a), over 255, rounded, for one 8-bit channel.
inline std::uint32_t Blend(std::uint32_t fg, std::uint32_t bg, std::uint32_t a) {
  // Divides by 255 with shifts, the 128 making it round to nearest. For fg 200, bg 100 and a 128,
  // x is 38428, x >> 8 is 150, and 38578 >> 8 gives 150, for an exact 150.2.
  const std::uint32_t x = fg * a + bg * (255 - a) + 128;
  return (x + (x >> 8)) >> 8;
}

inline QRgb BlendPixel(QRgb fg, QRgb bg, std::uint32_t a) {
  return 0xFF000000u | Blend(fg >> 16 & 0xFF, bg >> 16 & 0xFF, a) << 16 |
         Blend(fg >> 8 & 0xFF, bg >> 8 & 0xFF, a) << 8 | Blend(fg & 0xFF, bg & 0xFF, a);
}

}  // namespace

TGlyph TGlyph::FromPicture(const QImage& picture) {
  TGlyph glyph;
  glyph.FSize = picture.size();
  for (int y = 0; y < picture.height(); ++y) {
    // Reading pixels as QRgb needs a 32-bit picture, which is why Learn draws into Format_RGB32.
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    // The loop header does not advance x; a blank pixel or the run below does. A row with
    // coverages 0, 0, 90, 255, 40, 0 yields one span with dx 2 and length 3.
    for (int x = 0; x < picture.width();) {
      if (qRed(row[x]) == 0) {
        ++x;
        continue;
      }
      Span span;
      span.dx = x;
      span.dy = y;
      span.first = static_cast<int>(glyph.FCoverage.size());
      while (x < picture.width() && qRed(row[x]) != 0) {
        glyph.FCoverage.push_back(static_cast<std::uint8_t>(qRed(row[x])));
        ++x;
      }
      span.length = x - span.dx;
      glyph.FSpans.push_back(span);
    }
  }
  return glyph;
}

void TGlyph::Put(QRgb* bits, int stride, int width, int height, int x, int y, QRgb fg,
                 QRgb bg) const {
  // The box is clipped to the picture: 10 pixels wide at x = -3, it covers columns 0 to 6.
  const int left = std::max(x, 0), right = std::min(x + FSize.width(), width);
  const int top = std::max(y, 0), bottom = std::min(y + FSize.height(), height);
  if (left >= right || top >= bottom) return;
  for (int row = top; row < bottom; ++row)
    std::fill(bits + std::ptrdiff_t(row) * stride + left,
              bits + std::ptrdiff_t(row) * stride + right, bg);
  for (const Span& span : FSpans) {
    const int row = y + span.dy;
    if (row < top || row >= bottom) continue;
    const int from = std::max(x + span.dx, left), to = std::min(x + span.dx + span.length, right);
    QRgb* out = bits + std::ptrdiff_t(row) * stride;
    // Shifted so that the picture's column k indexes it directly, also when clipping starts the
    // run late. With x 10, dx 2 and first 5, column 12 reads FCoverage[5].
    const std::uint8_t* coverage = FCoverage.data() + span.first - (x + span.dx);
    for (int k = from; k < to; ++k) {
      const std::uint32_t a = coverage[k];
      out[k] = a == 255 ? fg : BlendPixel(fg, bg, a);
    }
  }
}

// Underlines (single, double, curly) and the strike-through line, in the
// font's line width.
void TGlyphCache::DrawLines(QPainter& painter, unsigned style, QSize box) const {
  const QFontMetrics metrics(FFont);
  const int thickness = std::max(1, metrics.lineWidth());
  // Raised where needed so that the line's full thickness stays inside the box.
  const int under = std::min(metrics.ascent() + metrics.underlinePos(), box.height() - thickness);
  if (style & gsUnderline) painter.fillRect(0, under, box.width(), thickness, Qt::white);
  if (style & gsDoubleUnderline) {
    const int second = std::min(under + 2 * thickness, box.height() - thickness);
    // Measured from the lower line, so the pair keeps its distance when the box's bottom pushes
    // the lower one up: with thickness 1 and second 15, this one is at 11.
    painter.fillRect(0, std::max(0, second - 4 * thickness), box.width(), thickness, Qt::white);
    painter.fillRect(0, second, box.width(), thickness, Qt::white);
  }
  if (style & gsCurlyUnderline) {
    // Half a wave a cell, so that waves run on across cells of even columns.
    const int depth = std::max(2, thickness * 2);
    const int top = std::max(0, std::min(under, box.height() - depth - thickness));
    QPainterPath wave(QPointF(0, top + depth));
    wave.cubicTo(box.width() / 3.0, top, 2 * box.width() / 3.0, top, box.width(), top + depth);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(wave, QPen(Qt::white, thickness));
  }
  if (style & gsStrike)
    painter.fillRect(0, metrics.ascent() - metrics.strikeOutPos(), box.width(), thickness,
                     Qt::white);
}

void TGlyphCache::SetFont(const QFont& font) {
  if (font == FFont) return;
  FFont = font;
  FGlyphs.clear();
}

const TGlyph& TGlyphCache::Glyph(char32_t ch, unsigned style, QSize box,
                                 const std::u32string* text) {
  // The fields must not overlap: character in bits 0 to 20, style in 21 to 26, width in 27 to 42,
  // height in 43 to 58. text is not in the key, so a ch given with a text must keep standing for
  // that text while the font stays.
  const std::uint64_t key =
      std::uint64_t{ch & 0x1FFFFF} | std::uint64_t{style & kGlyphStyles} << 21 |
      std::uint64_t(box.width() & 0xFFFF) << 27 | std::uint64_t(box.height() & 0xFFFF) << 43;
  std::unique_ptr<TGlyph>& glyph = FGlyphs[key];
  // A new key leaves a null pointer in the map, which marks the glyph as still to be learnt.
  if (!glyph) glyph = std::make_unique<TGlyph>(Learn(ch, style, box, text));
  return *glyph;
}

TGlyph TGlyphCache::Learn(char32_t ch, unsigned style, QSize box,
                          const std::u32string* text) const {
  QImage picture(box, QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    // The painter is confined to this block so that it has finished before the picture is read.
    QPainter painter(&picture);
    // A space has no ink of its own but still gets its underline or strike-through below.
    if (!DrawBoxCharacter(painter, ch, box) && ch != U' ') {
      QFont font = FFont;
      font.setBold((style & gsBold) != 0);
      font.setItalic((style & gsItalic) != 0);
      painter.setFont(font);
      painter.setPen(Qt::white);
      // On the base line of the regular face, so that styles line up.
      // Marks composed with their base where Unicode has the character: the
      // font may have é but no combining acute.
      const QString drawn =
          text != nullptr
              ? QString::fromStdU32String(*text).normalized(QString::NormalizationForm_C)
              : QString::fromUcs4(&ch, 1);
      painter.drawText(0, QFontMetrics(FFont).ascent(), drawn);
    }
    DrawLines(painter, style, box);
  }
  return TGlyph::FromPicture(picture);
}
