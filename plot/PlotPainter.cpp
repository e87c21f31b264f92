/*
 * Draws one picture of the plot from the view and the recorder's samples. Paint first lays out the
 * plot rectangle, which the other steps measure against, then reduces each series to a few values
 * per pixel column, so that the drawing cost depends on the width rather than on the number of
 * samples. The y range comes from those columns, and only then can axes and curves be drawn to a
 * common scale. Hover values are read from the rings again, not from the columns, so they are
 * exact. The column and point lists are members, reused from one picture to the next.
 */
#include "plot/PlotPainter.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kBackground(0, 0, 0);
const QColor kGrid(48, 48, 48);
const QColor kFrame(96, 96, 96);
const QColor kText(176, 176, 176);
const QColor kPausedText(255, 224, 64);

// Far enough apart on black that neighbours in the legend are told apart; the
// second eight are darker or paler kin of the first.
const QColor kSeriesColors[kPlotMaxSeries] = {
    QColor(0x4c, 0xb3, 0xff), QColor(0xff, 0x7f, 0x2a), QColor(0x5f, 0xd3, 0x5f),
    QColor(0xff, 0x4f, 0x6f), QColor(0xc0, 0x80, 0xff), QColor(0xff, 0xe0, 0x40),
    QColor(0x30, 0xd5, 0xc8), QColor(0xff, 0x80, 0xc0), QColor(0x1f, 0x6f, 0xbf),
    QColor(0xbf, 0x5a, 0x00), QColor(0x2e, 0x9e, 0x2e), QColor(0xc0, 0x00, 0x2a),
    QColor(0x80, 0x40, 0xc0), QColor(0xb0, 0xa0, 0x00), QColor(0x00, 0x90, 0x8a),
    QColor(0xe0, 0xe0, 0xe0)};

// A step of 1, 2 or 5 times a power of ten that cuts range into at most
// about count pieces.
double NiceStep(double range, int count) {
  // A range of 37 in 5 pieces gives 7.4, which rounds up to 10; 0.9 in 4 gives 0.225, which rounds
  // up to 0.5. Rounding up is what keeps the number of pieces down. A zero, negative, infinite or
  // NaN quotient has no usable logarithm and gives 1.
  const double raw = range / std::max(count, 1);
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
}

QString AxisNumber(double value, double step) {
  if (std::fabs(value) < step * 1e-9) value = 0;  // not 1.2e-17 for the tick at zero
  return QString::number(value, 'g', 6);
}

}  // namespace

// Counts from the oldest kept sample, so the result is also the end index for a paused view. With
// a total of 1200, 1000 noted at the pause and 500 kept, 200 came later and the first 300 are
// shown. Once as many have come as the ring keeps, nothing of the paused picture is left and the
// result is 0. The min keeps the unsigned subtraction from wrapping.
std::size_t ShownSamples(const TSampleRing& ring, const TPlotView& view, int k) {
  if (!view.paused) return ring.Size();
  const std::uint64_t later = ring.Total() - std::min(ring.Total(), view.shownTotals[k]);
  return later >= ring.Size() ? 0 : ring.Size() - static_cast<std::size_t>(later);
}

QColor PlotSeriesColor(int k) {
  // The second modulo brings negative numbers into range too: -1 gives 15.
  return kSeriesColors[((k % kPlotMaxSeries) + kPlotMaxSeries) % kPlotMaxSeries];
}

void TPlotPainter::Paint(QPainter& painter, const QSize& size, const TPlotView& view,
                         const TPlotRecorder& recorder) {
  painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height();
  const int left = metrics.horizontalAdvance(QStringLiteral("-1.23456e+06")) + 8;
  const int top = line + 6;
  const int right = metrics.horizontalAdvance(QStringLiteral("00000 s")) / 2 + 4;  // half a label
  // Set before the legend, which starts at the plot's left edge, and before the size test, so that
  // the legend and PlotRect are up to date even when the plot is too small to draw.
  FPlot = QRect(left, top, size.width() - left - right, size.height() - top - line - 8);
  DrawLegend(painter, size, recorder);
  // Written as a negation so that a NaN span is refused as well; the steps below divide by the
  // span.
  if (FPlot.width() < 8 || FPlot.height() < 8 || !(view.span > 0)) return;

  const TSampleStore& samples = recorder.Samples();
  const int series = samples.SeriesInUse();
  // The range starts inside out, so low stays above high exactly when no column in view has
  // narrowed it.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (int k = 0; k < series; ++k) {
    const TSampleRing& ring = samples.Series(k);
    // All series are reduced before anything is drawn, since they share one y range.
    Reduce(ring, ShownSamples(ring, view, k), view, FColumns[k]);
    for (const TColumn& c : FColumns[k]) {
      if (c.column < 0 || c.column >= FPlot.width()) continue;  // a neighbour outside the view
      low = std::min(low, c.low);
      high = std::max(high, c.high);
    }
  }
  if (low > high) {
    low = 0;
    high = 1;
  } else {
    // Some room above and below what is seen, on the sides not fixed.
    const double pad = (high / 2 - low / 2) * 0.1;  // halves: no overflow near the double's limits
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Values from 0 to 10 give a pad of 0.5 and an axis from -0.5 to 10.5. The bounds keep the
    // padded ends finite.
    if (!view.yMin) low = std::max(low - pad, -kLargest);
    if (!view.yMax) high = std::min(high + pad, kLargest);
  }
  if (view.yMin) low = *view.yMin;
  if (view.yMax) high = *view.yMax;
  if (!(high > low)) {  // one value seen, or all of it beyond a fixed limit
    // A lone value of 5 gives d = 0.5 and an axis from 4.75 to 5.25; a lone 0 has no size to go by
    // and gets -0.5 to 0.5. Where one side is fixed, it stays and the free side moves: a lower
    // limit of 20 above all values puts the top at 22.
    const double margin = std::max(std::fabs(low), std::fabs(high)) * 0.1;
    const double d = margin > 0 ? margin : 1;
    if (view.yMax && !view.yMin) {
      low = high - d;
    } else if (view.yMin && !view.yMax) {
      high = low + d;
    } else {
      low -= d / 2;
      high += d / 2;
    }
  }

  // Grid first, curves over it, hover box last, so that each covers the one before.
  DrawAxes(painter, view, low, high);
  painter.save();
  // One pixel more to the right and below, where drawRect puts the frame's far edges. The clip
  // cuts off the lines to neighbours outside the view.
  painter.setClipRect(FPlot.adjusted(0, 0, 1, 1));
  for (int k = 0; k < series; ++k) DrawSeries(painter, FColumns[k], PlotSeriesColor(k), low, high);
  painter.restore();
  if (series == 0) {
    painter.setPen(kText);
    painter.drawText(FPlot, Qt::AlignCenter, QStringLiteral("Waiting for lines of numbers"));
  }
  if (view.paused) {
    painter.setPen(kPausedText);
    painter.drawText(QRect(0, 0, size.width() - 8, top), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Paused"));
  }
  DrawHover(painter, view, recorder);
}

// The samples of one series in view, one more on either side so that the
// line runs on to the edges, gathered by pixel column (-1 and the width for
// the neighbours outside).
void TPlotPainter::Reduce(const TSampleRing& ring, std::size_t shown, const TPlotView& view,
                          std::vector<TColumn>& columns) {
  columns.clear();
  const int width = FPlot.width();
  const double x0 = view.right - view.span;
  const double scale = width / view.span;
  const std::size_t size = shown;
  // The running number of the oldest kept sample, which turns sample numbers into ring indices.
  const double firstNumber = static_cast<double>(ring.Total() - ring.Size());
  std::size_t begin = 0, end = 0;
  if (view.bySample) {
    // With the oldest kept at 400 and a view from 500.5 to 600, begin is 100 (sample 500) and end
    // is 202, so the last one taken is 601: one neighbour on either side. Clamping happens while
    // the values are still doubles, because converting a negative one to an unsigned index is
    // undefined.
    const double from = std::ceil(x0 - firstNumber) - 1;
    const double to = std::floor(view.right - firstNumber) + 2;
    begin = static_cast<std::size_t>(std::clamp(from, 0.0, static_cast<double>(size)));
    end = static_cast<std::size_t>(std::clamp(to, 0.0, static_cast<double>(size)));
  } else {
    // Sample times are whole milliseconds, so the left edge rounds up and the right edge becomes
    // the first millisecond beyond it. The cap at size keeps samples newer than a pause out.
    begin = std::min(ring.FirstAtOrAfter(static_cast<std::int64_t>(std::ceil(x0))), size);
    end =
        std::min(ring.FirstAtOrAfter(static_cast<std::int64_t>(std::floor(view.right)) + 1), size);
    if (begin > 0) --begin;
    if (end < size) ++end;
  }
  double number = firstNumber + static_cast<double>(begin);
  ring.ForEach(begin, end, [&](double value, std::uint32_t time) {
    // Counts up once per sample, so it relies on ForEach going through the range in order.
    const double x = view.bySample ? number++ : time;
    // A sample exactly on the right edge would land on the width, the mark for a neighbour
    // outside; the min puts it in the last column instead.
    int column;
    if (x < x0)
      column = -1;
    else if (x > view.right)
      column = width;
    else
      column = std::min(static_cast<int>((x - x0) * scale), width - 1);
    if (!columns.empty() && columns.back().column == column) {
      TColumn& c = columns.back();
      c.last = value;
      // lowFirst tells which extreme was reached first, as far as the latest change shows. For 5,
      // 9, 2 the 9 sets it and the 2 clears it, so the curve goes up before it goes down.
      if (value < c.low) {
        c.low = value;
        c.lowFirst = false;
      } else if (value > c.high) {
        c.high = value;
        c.lowFirst = true;
      }
    } else {
      columns.push_back({column, value, value, value, value, true});
    }
  });
}

void TPlotPainter::DrawAxes(QPainter& painter, const TPlotView& view, double low, double high) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height();
  painter.setPen(kFrame);
  painter.drawRect(FPlot);

  // y: numbers at the left, grid across.
  const double yStep = NiceStep(high - low, std::max(2, FPlot.height() / (2 * line)));
  // Pixels per unit, worked out on halves so that high - low cannot overflow. For 0 to 10 on 101
  // rows it is 100 / 5 / 2 = 10, which puts 0 on the bottom row and 10 on the top one.
  const double yScale = (FPlot.height() - 1) / (high / 2 - low / 2) / 2;
  int ticks = 0;
  // Starts at the first multiple of the step at or above low: -0.5 with a step of 2 starts at 0.
  // The tick limit ends the loop even when the step is too small to change y.
  for (double y = std::ceil(low / yStep) * yStep; y <= high && ticks < 64; y += yStep, ++ticks) {
    const int py = FPlot.bottom() - static_cast<int>(std::lround((y / 2 - low / 2) * 2 * yScale));
    painter.setPen(kGrid);
    painter.drawLine(FPlot.left() + 1, py, FPlot.right() - 1, py);
    painter.setPen(kText);
    painter.drawText(QRect(0, py - line / 2, FPlot.left() - 4, line),
                     Qt::AlignRight | Qt::AlignVCenter, AxisNumber(y, yStep));
  }

  // x: seconds from the start, or sample numbers, below.
  const double unit = view.bySample ? 1 : 1000;
  // Time is kept in ms but labelled in seconds, so the ticks are chosen in seconds to fall on
  // round numbers.
  const double x0 = (view.right - view.span) / unit;
  const double x1 = view.right / unit;
  const int labelWidth = metrics.horizontalAdvance(QStringLiteral("000000.0 s")) + 12;
  double xStep = NiceStep(x1 - x0, std::max(2, FPlot.width() / labelWidth));
  // Sample numbers are whole, so a finer step would mark places where no sample can be.
  if (view.bySample) xStep = std::max(xStep, 1.0);
  const double xScale = FPlot.width() / (x1 - x0);
  ticks = 0;
  for (double x = std::ceil(x0 / xStep) * xStep; x <= x1 && ticks < 64; x += xStep, ++ticks) {
    const int px = FPlot.left() + static_cast<int>(std::lround((x - x0) * xScale));
    painter.setPen(kGrid);
    painter.drawLine(px, FPlot.top() + 1, px, FPlot.bottom() - 1);
    painter.setPen(kText);
    const QString label = AxisNumber(x, xStep) + (view.bySample ? QString() : QStringLiteral(" s"));
    painter.drawText(QRect(px - labelWidth / 2, FPlot.bottom() + 3, labelWidth, line),
                     Qt::AlignCenter, label);
  }
}

void TPlotPainter::DrawSeries(QPainter& painter, const std::vector<TColumn>& columns,
                              const QColor& color, double low, double high) {
  if (columns.empty()) return;
  const double yScale = (FPlot.height() - 1) / (high / 2 - low / 2) / 2;
  const double bottom = FPlot.bottom();
  // Far outside the plot a point is only a direction; keep it in the raster's range.
  const double limit = FPlot.height() * 100.0 + 1000;
  const auto y = [&](double value) {
    // + 0.5: the middle of the pixel row, as the grid's rows are drawn.
    return std::clamp(bottom + 0.5 - (value / 2 - low / 2) * 2 * yScale, -limit, limit);
  };
  FPoints.resize(0);
  // A column gives at most four points: where the curve enters, its two extremes in order, and
  // where it leaves. The values 5, 9, 2, 4 give just those four; for 5, 9, 2 the last point is
  // already drawn and is left out. This keeps every spike visible however many samples share the
  // column.
  for (const TColumn& c : columns) {
    const double x = FPlot.left() + c.column + 0.5;
    FPoints << QPointF(x, y(c.first));
    double drawn = c.first;
    if (c.low != c.high) {
      FPoints << QPointF(x, y(c.lowFirst ? c.low : c.high));
      drawn = c.lowFirst ? c.high : c.low;
      FPoints << QPointF(x, y(drawn));
    }
    if (c.last != drawn) FPoints << QPointF(x, y(c.last));
  }
  painter.setPen(QPen(color, 1));
  // A polyline needs two points to show anything, so a single one is drawn as a small square.
  if (FPoints.size() == 1)
    painter.fillRect(QRectF(FPoints[0] - QPointF(1, 1), QSizeF(3, 3)), color);
  else
    painter.drawPolyline(FPoints);
}

void TPlotPainter::DrawLegend(QPainter& painter, const QSize& size, const TPlotRecorder& recorder) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height();
  // Room for the "Paused" mark is kept free in a live view too, so the legend does not change when
  // the view is paused.
  const int right = size.width() - metrics.horizontalAdvance(QStringLiteral("Paused")) - 16;
  int x = FPlot.left();
  for (int k = 0; k < recorder.SeriesCount(); ++k) {
    const QString label = recorder.SeriesLabel(k);
    const int width = 14 + metrics.horizontalAdvance(label);
    if (x + width > right) {
      painter.setPen(kText);
      painter.drawText(QPoint(x, 3 + metrics.ascent()), QStringLiteral("…"));
      break;
    }
    painter.fillRect(QRect(x, 3 + line / 2 - 2, 10, 4), PlotSeriesColor(k));
    painter.setPen(kText);
    painter.drawText(QPoint(x + 14, 3 + metrics.ascent()), label);
    x += width + 12;
  }
}

// A line at the mouse and a box with each series' value there: the newest
// sample at or before the mouse's x.
void TPlotPainter::DrawHover(QPainter& painter, const TPlotView& view,
                             const TPlotRecorder& recorder) {
  if (view.hoverX < FPlot.left() || view.hoverX > FPlot.right()) return;
  // Takes the middle of the mouse's pixel: with a span of 1000 over 500 pixels, the leftmost one
  // stands for 1 past the left edge.
  const double x =
      view.right - view.span + (view.hoverX - FPlot.left() + 0.5) * view.span / FPlot.width();
  QStringList lines;
  std::vector<int> colors;
  lines << (view.bySample ? QStringLiteral("sample %1").arg(std::floor(x), 0, 'f', 0)
                          : QStringLiteral("%1 s").arg(x / 1000, 0, 'f', 3));
  // -1 marks the heading, which gets no colour bar and starts further left.
  colors.push_back(-1);
  const TSampleStore& samples = recorder.Samples();
  for (int k = 0; k < samples.SeriesInUse(); ++k) {
    const TSampleRing& ring = samples.Series(k);
    const double first = static_cast<double>(ring.Total() - ring.Size());
    // The number of kept samples at or before x, so the wanted one is at index at - 1. With the
    // oldest at 400 and x at 500.7 it is 101, and index 100 is sample 500. By time, the index of
    // the first later sample is the same count.
    const double at = view.bySample
                          ? std::floor(x) - first + 1
                          : ring.FirstAtOrAfter(static_cast<std::int64_t>(std::floor(x)) + 1);
    // Below 1, the series has nothing kept that old; above the shown count, the place is past its
    // end. Either way it gets no line in the box.
    if (at < 1 || at > ShownSamples(ring, view, k)) continue;
    lines << recorder.SeriesLabel(k) + QStringLiteral("  ") +
                 QString::number(ring.Value(static_cast<std::size_t>(at) - 1), 'g', 10);
    colors.push_back(k);
  }
  painter.setPen(kText);
  painter.drawLine(view.hoverX, FPlot.top() + 1, view.hoverX, FPlot.bottom() - 1);

  const QFontMetrics metrics = painter.fontMetrics();
  const int line = metrics.height();
  int width = 0;
  for (const QString& text : lines) width = std::max(width, metrics.horizontalAdvance(text));
  QRect box(view.hoverX + 8, FPlot.top() + 6, width + 24,
            line * static_cast<int>(lines.size()) + 8);
  // Near the right edge the box flips to the left of the mouse.
  if (box.right() > FPlot.right()) box.moveRight(view.hoverX - 8);
  painter.fillRect(box, QColor(24, 24, 24, 230));
  painter.setPen(kFrame);
  painter.drawRect(box);
  for (int i = 0; i < lines.size(); ++i) {
    const int y = box.top() + 4 + i * line;
    if (colors[i] >= 0)
      painter.fillRect(QRect(box.left() + 5, y + line / 2 - 2, 10, 4), PlotSeriesColor(colors[i]));
    painter.setPen(kText);
    painter.drawText(QPoint(box.left() + (colors[i] >= 0 ? 19 : 5), y + metrics.ascent()),
                     lines[i]);
  }
}
