// Draws the plot from the sample rings: axes with grid, one line per series
// in its colour, the legend, and the values under the mouse. Each series is
// reduced to its first, lowest, highest and last sample in every pixel
// column before it is drawn, so a frame costs one pass over the visible
// samples and a few points per column, however many samples there are.
#pragma once

#include "plot/PlotRecorder.h"

#include <QColor>
#include <QPolygonF>
#include <QRect>

#include <cstdint>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// Which part of the samples is shown, and how.
struct TPlotView {
  bool bySample = false;             // x is the sample number, else ms from the store's start
  double right = 0;                  // x at the right edge
  double span = 10000;               // x from the left edge to the right one
  std::optional<double> yMin, yMax;  // fixed limits; nullopt: fit to the visible samples
  int hoverX = -1;                   // the mouse's x in the widget, -1 when it is elsewhere
  bool paused = false;
  // Paused: how many samples each series had got then; later ones are not shown.
  std::uint64_t shownTotals[kPlotMaxSeries] = {};
};

// How many of the ring's oldest samples the view shows: all of them while
// live, those that had come by the pause while paused.
std::size_t ShownSamples(const TSampleRing& ring, const TPlotView& view, int k);

// The colour of series k.
QColor PlotSeriesColor(int k);

class TPlotPainter {
 public:
  // Draws the whole picture into a widget of the given size.
  void Paint(QPainter& painter, const QSize& size, const TPlotView& view,
             const TPlotRecorder& recorder);
  // The plot's rectangle in the last picture, inside the axes and legend.
  const QRect& PlotRect() const { return FPlot; }

 private:
  // One pixel column of one series.
  struct TColumn {
    int column;
    double first, low, high, last;
    bool lowFirst;  // the lowest came before the highest
  };

  void Reduce(const TSampleRing& ring, std::size_t shown, const TPlotView& view,
              std::vector<TColumn>& columns);
  void DrawAxes(QPainter& painter, const TPlotView& view, double yLow, double yHigh);
  void DrawSeries(QPainter& painter, const std::vector<TColumn>& columns, const QColor& color,
                  double yLow, double yHigh);
  void DrawLegend(QPainter& painter, const QSize& size, const TPlotRecorder& recorder);
  void DrawHover(QPainter& painter, const TPlotView& view, const TPlotRecorder& recorder);

  QRect FPlot;
  std::vector<TColumn> FColumns[kPlotMaxSeries];  // kept between frames: no allocation per frame
  QPolygonF FPoints;
};
