/*
 * Draws text, filled rectangles and emulation cells with the current font and colours. Drawing
 * calls go to the painter lent between BeginPaint and EndPaint or, while a batch is active, to the
 * batch begun on it. Font changes drop the cached metrics and advances and also reach an active
 * batch. The batch object outlives the paint, so its stamps can serve a later one.
 */
#include "vcl/canvas.h"

#include "vcl/font_faces.h"
#include "win32/cp1252.h"
#include "vcl/text_batch.h"

#include <QFontMetrics>
#include <QPainter>

TCanvas::TCanvas() {
  FAdvances.fill(-1);
}
// Defined here, where TTextBatch is a complete type, because the unique_ptr member must be able to
// delete it.
TCanvas::~TCanvas() = default;

void TCanvas::SetFontName(const QString& name) {
  SelectFace(FDc.font, name);
  FontChanged();
}

void TCanvas::SetFontSize(int points) {
  if (points > 0) FDc.font.setPointSize(points);
  FontChanged();
}

void TCanvas::SetFontPixelHeight(int pixels) {
  if (pixels > 0) FDc.font.setPixelSize(pixels);
  FontChanged();
}

int TCanvas::FontSize() const {
  // Qt gives -1 here when the size was last set in pixels.
  return FDc.font.pointSize();
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  if (!FPainter || text.isEmpty()) return;
  DrawText(Batching() ? FBatch->Painter() : *FPainter, x, y, text);
}

void TCanvas::TextOut(int x, int y, const char* cp1252, int length) {
  if (!FPainter) return;
  if (length != 1) {
    TextOut(x, y, Cp1252ToString(cp1252, length));
    return;
  }
  // Unsigned because the byte indexes FAdvances: 0xE9 in a signed char would be -23.
  const auto byte = static_cast<std::uint8_t>(cp1252[0]);
  if (Batching()) {
    const TTextStamp* stamp = FBatch->Find(byte, FFontColor, FBrushColor);
    if (!stamp) {
      stamp =
          &FBatch->Learn(byte, FFontColor, FBrushColor, Metrics(), Advance(byte),
                         [&](QPainter& painter, int x, int y) { DrawByte(painter, x, y, byte); });
    }
    // A learnt stamp knows exactly which pixels the call changes; one that
    // changes none of this paint's is left out.
    if (stamp->Learnt() && !FRegion.isEmpty() &&
        !FRegion.intersects(stamp->Bounds().translated(x, y)))
      return;
    // When the batch does not take the stamp, the character is drawn in full below, on the batch's
    // own painter.
    if (FBatch->Put(*stamp, x, y)) return;
  }
  DrawByte(Batching() ? FBatch->Painter() : *FPainter, x, y, byte);
}

void TCanvas::FillRect(const QRect& rect) {
  if (!FPainter) return;
  if (Batching()) {
    FBatch->Fill(rect, FBrushColor);
  } else {
    FPainter->fillRect(rect, ToQColor(FBrushColor));
  }
}

void TCanvas::CellOut(const QRect& box, char32_t ch, unsigned style, QRgb fg, QRgb bg,
                      const std::u32string* text) {
  if (!FPainter || box.isEmpty()) return;
  if (!FRegion.isEmpty() && !FRegion.intersects(box)) return;
  FGlyphs.SetFont(FDc.font);
  const TGlyph& glyph = FGlyphs.Glyph(ch, style, box.size(), text);
  if (Batching()) {
    FBatch->Put(glyph, box.x(), box.y(), fg, bg);
    return;
  }
  // Put takes its row step in pixels, while bytesPerLine counts bytes, four to an RGB32 pixel.
  QImage cell(box.size(), QImage::Format_RGB32);
  glyph.Put(reinterpret_cast<QRgb*>(cell.bits()), static_cast<int>(cell.bytesPerLine() / 4),
            cell.width(), cell.height(), 0, 0, fg, bg);
  FPainter->drawImage(box.topLeft(), cell);
}

void TCanvas::DrawText(QPainter& painter, int x, int y, const QString& text) const {
  DrawBox(painter, x, y, text, Metrics().horizontalAdvance(text));
}

void TCanvas::DrawByte(QPainter& painter, int x, int y, std::uint8_t byte) const {
  DrawBox(painter, x, y, QString(Cp1252ToUnicode(byte)), Advance(byte));
}

void TCanvas::DrawBox(QPainter& painter, int x, int y, const QString& text, int advance) const {
  const QFontMetrics& fm = Metrics();
  painter.fillRect(QRect(x, y, advance, fm.height()), ToQColor(FBrushColor));
  painter.setFont(FDc.font);
  painter.setPen(ToQColor(FFontColor));
  // drawText wants the baseline while y is the top: y 20 with an ascent of 12 draws at 32.
  painter.drawText(x, y + fm.ascent(), text);
}

const QFontMetrics& TCanvas::Metrics() const {
  if (!FMetrics) FMetrics.emplace(FDc.font);
  return *FMetrics;
}

int TCanvas::Advance(std::uint8_t byte) const {
  int& advance = FAdvances[byte];
  if (advance < 0) advance = Metrics().horizontalAdvance(QString(Cp1252ToUnicode(byte)));
  return advance;
}

void TCanvas::BeginPaint(QPainter* painter, const QRegion& region) {
  FPainter = painter;
  FRegion = region;
}

void TCanvas::BeginBatch(TColor background) {
  if (!FPainter) return;
  if (!FBatch) FBatch = std::make_unique<TTextBatch>();
  // The font is handed over here because FontChanged passes it on only while a batch is active.
  FBatch->Begin(FPainter, FDc.font, background);
}

void TCanvas::EndBatch() {
  if (FBatch) FBatch->End();
}

void TCanvas::EndPaint() {
  // The batch ends first, since its picture is drawn through the painter that is given up next.
  EndBatch();
  FPainter = nullptr;
  FRegion = QRegion();
}

void TCanvas::FontChanged() {
  FMetrics.reset();
  FAdvances.fill(-1);
  if (Batching()) FBatch->SetFont(FDc.font);
}

bool TCanvas::Batching() const {
  return FBatch && FBatch->Active();
}
