#include "vcl/canvas.h"

#include "vcl/cp1252.h"

#include <QFontMetrics>
#include <QPainter>

TCanvas::TCanvas() = default;

void TCanvas::SetFontName(const QString& name) {
  QFont& font = FDc.font;
  // The system asks for its screen font by the old name "COURIER". Left to
  // fontconfig, that name may land on a face with a taller cell than the
  // window's designed size holds (Nimbus Mono where URW fonts are installed),
  // so it is given the metric-compatible Liberation Mono by name, with the hint
  // and fixed pitch as the fallback where that face is missing.
  if (name.compare(QLatin1String("COURIER"), Qt::CaseInsensitive) == 0 ||
      name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) {
    font.setFamilies({QStringLiteral("Liberation Mono"), name});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  } else {
    font.setFamily(name);
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch(false);
  }
}

void TCanvas::SetFontSize(int points) {
  if (points > 0) FDc.font.setPointSize(points);
}

void TCanvas::SetFontPixelHeight(int pixels) {
  if (pixels > 0) FDc.font.setPixelSize(pixels);
}

int TCanvas::FontSize() const {
  return FDc.font.pointSize();
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  if (!FPainter || text.isEmpty()) return;
  const QFontMetrics fm(FDc.font);
  const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
  FPainter->fillRect(box, ToQColor(FBrushColor));
  FPainter->setFont(FDc.font);
  FPainter->setPen(ToQColor(FFontColor));
  FPainter->drawText(x, y + fm.ascent(), text);
}

void TCanvas::TextOut(int x, int y, const char* cp1252, int length) {
  if (!FPainter) return;
  TextOut(x, y, Cp1252ToString(cp1252, length));
}
