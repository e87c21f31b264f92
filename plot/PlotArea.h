// The plot's drawing: a widget that paints the recorder's samples through
// TPlotPainter when the pane's frame timer finds new lines or a changed view,
// never on its own for each line. Live, the right edge follows the newest
// sample; paused, it stays where it was, the wheel zooms the x axis about the
// mouse and a drag moves along it. Hovering shows the values at the mouse.
#pragma once

#include "plot/PlotPainter.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class TPlotArea : public QWidget {
 public:
  explicit TPlotArea(const TPlotRecorder& recorder, QWidget* parent = nullptr);

  // The x axis: sample numbers or ms, and how much of it shows; a paused
  // view keeps its right edge.
  void SetX(bool bySample, double span);
  void SetYLimits(std::optional<double> low, std::optional<double> high);
  void SetPaused(bool paused);
  bool Paused() const { return FView.paused; }
  const TPlotView& View() const { return FView; }
  // Where the last picture drew the plot, inside its axes and legend.
  const QRect& PlotRect() const { return FPainter.PlotRect(); }

  // A frame of the pane's timer: repaints when lines came in (and the view
  // is live) or the view changed since the last picture. True when it did.
  bool Frame();
  int FramesDrawn() const { return FFramesDrawn; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void FollowNewest();
  void Changed() { FViewChanged = true; }

  const TPlotRecorder& FRecorder;
  TPlotPainter FPainter;
  TPlotView FView;
  bool FViewChanged = true;
  std::uint64_t FDrawnGeneration = 0;
  unsigned FDrawnNames = 0;
  int FFramesDrawn = 0;
  // A drag along the paused x axis: where it started and the right edge then.
  int FDragFromX = 0;
  double FDragFromRight = 0;
};
