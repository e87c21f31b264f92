// The plot pane: a row of controls over the plot of a TPlotRecorder.
//
//   x: Last 10 s | Last 60 s | Last 10 min | Sample number (the last 1,000)
//   y: two fields, the lowest and highest value shown; an empty one fits the
//      visible samples, a field that is no number (or a low not below the
//      high) turns red and is not used
//   Pause: freezes the picture while lines go on being kept; meanwhile the
//      wheel zooms the x axis and a drag moves along it
//   Export CSV...: every kept sample (PlotCsv.h) to a file chosen in the
//      save dialog; Save image...: the plot as a PNG
//
// The pane draws on a 33 ms timer (30 frames a second, so that a late timer
// still gives 25), and only when lines came in or the view changed; feeding
// the recorder never paints. The timer runs while the pane is shown. A file
// that cannot be written is said in an error box.
#pragma once

#include "plot/PlotRecorder.h"
#include "vcl/dialogs.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QComboBox;
class QIODevice;
class QLineEdit;
class QToolButton;
class TPlotArea;

class TPlotPane : public QWidget {
 public:
  enum TXRange { xrLast10s, xrLast60s, xrLast10min, xrSampleNumber };
  static constexpr std::chrono::milliseconds kFrameInterval{33};
  static constexpr double kSampleSpan = 1000;  // samples across the plot by sample number

  // The recorder is not owned and must outlive the pane.
  explicit TPlotPane(TPlotRecorder& recorder, QWidget* parent = nullptr);
  ~TPlotPane() override;

  void SetXRange(TXRange range);
  TXRange XRange() const;
  void SetPaused(bool paused);
  bool Paused() const;
  // As if typed into the two y fields.
  void SetYLimits(const QString& low, const QString& high);

  // "Export CSV..." and "Save image...": true when a file was written.
  bool ExportCsv();
  bool SaveImage();

  // The plot as it is drawn now.
  QImage Picture() const;
  TPlotArea* Area() const { return FArea; }

  QSize sizeHint() const override { return {640, 240}; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ApplyYLimits();
  bool WriteFile(TSaveDialog& dialog, const std::function<bool(QIODevice&)>& write);

  TPlotRecorder& FRecorder;
  TPlotArea* FArea;
  QComboBox* FXRange;
  QLineEdit* FYLow;
  QLineEdit* FYHigh;
  QToolButton* FPause;
  QTimer FFrameTimer;
  TSaveDialog FCsvDialog;
  TSaveDialog FImageDialog;
};
