// The plot in the window: View > "Plot" (also Ctrl+Shift+P) shows the plot
// pane below the screen and the window grows by its height, so the screen
// keeps its rows; on a desktop too low for that the pane gives up height
// instead, down to kMinPaneHeight. "Export plot CSV..." and "Save plot
// image..." are the pane's buttons as menu items, for the keyboard. Its
// controls keep the keys typed into them; Escape gives them to the screen.
//
// Every block the session hands the screen is fed to the recorder, in every
// screen mode and whether the pane shows or not: showing it then shows what
// came, and the parser costs a pass over the bytes and the rings at most
// PLOTSAMPLES samples a series. PLOT is written at close when switched.
#pragma once

#include "plot/PlotRecorder.h"

#include <windows.h>

#include <cstdint>

class QAction;
class QWidget;
class TMainForm;
class TPlotPane;

class TPlotItem {
 public:
  static constexpr int kMinPaneHeight = 120;

  // Makes the pane, hidden, above the button panel in central's layout, and
  // adds the items to the View menu.
  TPlotItem(TMainForm& form, QWidget* central);
  ~TPlotItem();
  TPlotItem(const TPlotItem&) = delete;
  TPlotItem& operator=(const TPlotItem&) = delete;

  QAction* Plot1 = nullptr;
  QAction* ExportPlotCsv1 = nullptr;
  QAction* SavePlotImage1 = nullptr;
  TPlotRecorder Recorder;
  TPlotPane* Pane = nullptr;

  void Plot1Click();
  void SetShown(bool shown);
  bool Shown() const;
  // Received bytes that are the screen's, stamped with the time they came.
  void Feed(const BYTE* bytes, DWORD count);
  // Sets the pane's height for a window whose other parts take rest pixels
  // and gives it; 0 while the pane is hidden.
  int FitHeight(int rest);
  // The height the pane takes in the window: 0 while hidden.
  int PaneHeight() const;

 private:
  TMainForm& FForm;
  // GetTickCount carried on past its wrap: the recorder's clock.
  DWORD FLastTick;
  std::int64_t FClockMs = 0;
};
