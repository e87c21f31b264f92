#include "vcl/text_batch.h"


#include <QFontMetrics>
#include <QPaintEngine>
#include <QTransform>

#include <algorithm>

TTextBatch::TTextBatch() = default;
TTextBatch::~TTextBatch() = default;

bool TTextBatch::Begin(QPainter* target, const QFont& font, TColor background) {
  if (FTarget || !target || !target->isActive()) return false;
  // The picture is copied pixel for pixel onto the surface behind the
  // painter, so it must be that surface's kind of picture, and the painter's
  // units its pixels, from the device's corner.
  QPaintEngine* engine = target->paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  const QPaintDevice* surface = engine->paintDevice();
  if (!surface || surface->devType() != QInternal::Image) return false;
  const QImage::Format format = static_cast<const QImage*>(surface)->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  const QPaintDevice* device = target->device();
  if (!target->worldTransform().isIdentity() ||
      target->deviceTransform().type() > QTransform::TxTranslate || target->opacity() != 1.0 ||
      target->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QSize size(device->width(), device->height());
  if (size.isEmpty()) return false;

  if (background != FBackground || format != FFormat) {
    FStamps.clear();
    FLastStamps = nullptr;
    FBackground = background;
    FFormat = format;
    FPicture = QImage();
  }
  SetFont(font);
  const QColor fill = ToQColor(background);
  if (FPicture.size() != size) {
    FPicture = QImage(size, format);
    FPicture.fill(fill);
  } else if (!FReached.isEmpty()) {
    QPainter(&FPicture).fillRect(FReached, fill);
  }
  FReached = QRect();
  FBits = reinterpret_cast<QRgb*>(FPicture.bits());
  FStride = static_cast<int>(FPicture.bytesPerLine() / 4);
  FBackgroundPixel = FBits[0];
  FTarget = target;
  return true;
}

void TTextBatch::SetFont(const QFont& font) {
  if (font == FFont) return;
  FStamps.clear();
  FLastStamps = nullptr;
  FFont = font;
}

QPainter& TTextBatch::Painter() {
  // What a call drawn for real reaches is not known.
  FReached = FPicture.rect();
  if (!FPainter) FPainter = std::make_unique<QPainter>(&FPicture);
  return *FPainter;
}

void TTextBatch::Fill(const QRect& rect, TColor colour) {
  const QRect area = rect & FPicture.rect();
  if (area.isEmpty()) return;
  // An opaque colour has the same pixel in both formats a batch takes.
  const QRgb pixel = ToQColor(colour).rgb();
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::fill_n(FBits + std::size_t(y) * FStride + area.left(), area.width(), pixel);
  FReached |= area;
}

void TTextBatch::End() {
  if (!FTarget) return;
  FPainter.reset();
  FReached &= FPicture.rect();
  if (!FReached.isEmpty()) FTarget->drawImage(FReached.topLeft(), FPicture, FReached);
  FTarget = nullptr;
  FBits = nullptr;
}

TTextBatch::Stamps& TTextBatch::FindStamps(TColor fontColor, TColor brush) {
  for (const auto& stamps : FStamps) {
    if (stamps->fontColor == fontColor && stamps->brush == brush)
      return *(FLastStamps = stamps.get());
  }
  FStamps.push_back(std::make_unique<Stamps>());
  FStamps.back()->fontColor = fontColor;
  FStamps.back()->brush = brush;
  return *(FLastStamps = FStamps.back().get());
}

const TTextStamp& TTextBatch::Learn(std::uint8_t byte, TColor fontColor, TColor brush,
                                    const QFontMetrics& metrics, int advance,
                                    const DrawCall& draw) {
  // Room around the call's box for ink that leaves it; ink that reaches the
  // border leaves the stamp unlearnt, and the call is always drawn for real.
  const int margin = metrics.height() + metrics.maxWidth();
  const QPoint point(margin, margin);
  const QSize size(2 * margin + advance, 2 * margin + metrics.height());
  const QColor fills[2] = {ToQColor(FBackground), ToQColor(~FBackground & 0xFFFFFF)};
  QImage pictures[2];
  QRgb filled[2];
  for (int k = 0; k < 2; ++k) {
    pictures[k] = QImage(size, FFormat);
    pictures[k].fill(fills[k]);
    filled[k] = reinterpret_cast<const QRgb*>(pictures[k].constScanLine(0))[0];
    QPainter painter(&pictures[k]);
    draw(painter, point.x(), point.y());
  }
  std::optional<TTextStamp>& stamp = StampsFor(fontColor, brush).byByte[byte];
  stamp = TTextStamp::Learn(pictures[0], filled[0], pictures[1], filled[1], point);
  return *stamp;
}
