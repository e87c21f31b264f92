/*
 * Holds one view of the samples (axis, span, right edge, limits, pause, mouse position) that the
 * setters and mouse handlers change without painting. They mark the view as changed, and the next
 * call of Frame turns that mark, or new samples in a live view, into one update request. The paint
 * then notes which generation and names it drew, which is what Frame compares against. Dragging
 * and zooming use the plot rectangle of the last picture, so they do nothing until one has given
 * it a width.
 */
#include "plot/PlotArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomPerNotch = 0.8;   // a notch away from the user zooms in by this
constexpr double kShortestTime = 50;    // ms across the plot, zoomed in
constexpr double kLongestTime = 864e6;  // 10 days
constexpr double kFewestSamples = 10;
constexpr double kMostSamples = 1e9;

}  // namespace

// Mouse tracking delivers moves without a button held, which hovering needs. The painter fills the
// whole widget itself, so Qt need not erase it first.
TPlotArea::TPlotArea(const TPlotRecorder& recorder, QWidget* parent)
    : QWidget(parent), FRecorder(recorder) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 90);
}

// On a change of axis even a paused view needs a new right edge, since a number of milliseconds
// means nothing as a sample number.
void TPlotArea::SetX(bool bySample, double span) {
  const bool otherAxis = bySample != FView.bySample;
  FView.bySample = bySample;
  FView.span = span;
  // A paused view keeps its right edge on the same axis.
  if (!FView.paused || otherAxis) FollowNewest();
  Changed();
}

// An empty limit leaves that side of the y axis to follow the values in view.
void TPlotArea::SetYLimits(std::optional<double> low, std::optional<double> high) {
  FView.yMin = low;
  FView.yMax = high;
  Changed();
}

void TPlotArea::SetPaused(bool paused) {
  if (paused == FView.paused) return;
  FView.paused = paused;
  // The totals at this moment fix which samples a paused view may show, however many arrive later.
  // FollowNewest reads both them and the flag, so it has to come after.
  for (int k = 0; k < kPlotMaxSeries; ++k)
    FView.shownTotals[k] = FRecorder.Samples().Series(k).Total();
  FollowNewest();
  Changed();
}

bool TPlotArea::Frame() {
  const bool fresh = FRecorder.Samples().Generation() != FDrawnGeneration ||
                     FRecorder.Lines().NamesVersion() != FDrawnNames;
  if (!FViewChanged && (!fresh || FView.paused)) return false;
  FViewChanged = false;
  update();
  return true;
}

// The right edge at the newest sample, or further right while the samples
// do not fill the plot, so that they start at its left edge.
void TPlotArea::FollowNewest() {
  const TSampleStore& samples = FRecorder.Samples();
  double newest = 0;
  for (int k = 0; k < samples.SeriesInUse(); ++k) {
    const TSampleRing& ring = samples.Series(k);
    const std::size_t shown = ShownSamples(ring, FView, k);
    if (shown == 0) continue;
    // Samples are numbered from the first one ever received, not from the oldest kept: with a
    // total of 1000, 600 kept and 500 shown, the newest shown is number 899.
    const double number = static_cast<double>(ring.Total() - ring.Size() + shown - 1);
    newest = std::max(newest, FView.bySample ? number : ring.Time(shown - 1));
  }
  // With a span of 10000 ms and the newest sample at 3000, the edge is 10000 and the left side
  // stays at 0.
  FView.right = std::max(newest, FView.span);
}

void TPlotArea::paintEvent(QPaintEvent*) {
  if (!FView.paused) FollowNewest();
  QPainter painter(this);
  FPainter.Paint(painter, size(), FView, FRecorder);
  FDrawnGeneration = FRecorder.Samples().Generation();
  FDrawnNames = FRecorder.Lines().NamesVersion();
  ++FFramesDrawn;
}

void TPlotArea::mouseMoveEvent(QMouseEvent* event) {
  const int x = static_cast<int>(event->position().x());
  // Counted from the press, not from the last move, so rounding does not add up. With a span of
  // 1000 over 500 pixels, 50 pixels to the right take 100 off the right edge.
  if (FView.paused && (event->buttons() & Qt::LeftButton) && FPainter.PlotRect().width() > 0)
    FView.right = FDragFromRight - (x - FDragFromX) * FView.span / FPainter.PlotRect().width();
  FView.hoverX = x;
  Changed();
}

void TPlotArea::mousePressEvent(QMouseEvent* event) {
  FDragFromX = static_cast<int>(event->position().x());
  FDragFromRight = FView.right;
}

void TPlotArea::leaveEvent(QEvent*) {
  // -1 lies left of the plot, so no hover line is drawn.
  FView.hoverX = -1;
  Changed();
}

void TPlotArea::wheelEvent(QWheelEvent* event) {
  const QRect& plot = FPainter.PlotRect();
  if (!FView.paused || plot.width() <= 0) {
    event->ignore();
    return;
  }
  // Qt gives 120 units for a usual wheel notch; finer devices send fractions, which the power
  // below takes as they are.
  const double notches = event->angleDelta().y() / 120.0;
  const double shortest = FView.bySample ? kFewestSamples : kShortestTime;
  const double longest = FView.bySample ? kMostSamples : kLongestTime;
  const double span = std::clamp(FView.span * std::pow(kZoomPerNotch, notches), shortest, longest);
  // The x under the mouse stays under it.
  const double at = std::clamp((event->position().x() - plot.left()) / plot.width(), 0.0, 1.0);
  // With right 1000, span 400 and the mouse a quarter across, the anchor is 700. One notch makes
  // the span 320 and the right edge 940, and a quarter across is 700 again.
  const double anchor = FView.right - FView.span * (1 - at);
  FView.right = anchor + span * (1 - at);
  FView.span = span;
  Changed();
  event->accept();
}
