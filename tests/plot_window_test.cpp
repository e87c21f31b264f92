// The plot in the window: View > Plot and Ctrl+Shift+P show the pane below
// the screen and the window grows by its height (the pane gives up height on
// a low desktop); received lines reach it in every mode, hidden or paused,
// stamped by a clock that survives GetTickCount's wrap; its fields keep their
// keys; PLOT and PLOTSAMPLES in the settings file.
#include "plot/PlotPane.h"
#include "support/form_fixture.h"
#include "testing/stepping_clock.h"
#include "vcl/work_area.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

class PlotWindowTest : public FormFixture {
 protected:
  void DeliverAndTick(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f.Timer1);
  }
  static void PressCtrlShiftP(TMainForm& f) {
    unsigned short key = 'P';
    f.FormKeyDown(&f, key, ssCtrl | ssShift);
  }
  std::string ReadFile(const QString& name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
  }
};

TEST_F(PlotWindowTest, ThePaneShowsBelowTheScreenAndTheWindowGrowsByItsHeight) {
  WorkAreaOverride desktop(QRect(0, 0, 2000, 2000));
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QLayout& layout = *f.centralWidget()->layout();
  const int height = f.height();
  const int screenHeight = f.ClientArea->height();
  TPlotItem& plot = *f.PlotItem;

  plot.Plot1->trigger();
  layout.activate();
  EXPECT_TRUE(plot.Plot1->isChecked());
  EXPECT_TRUE(plot.Pane->isVisibleTo(&f));
  EXPECT_EQ(f.height(), height + plot.Pane->sizeHint().height());
  EXPECT_EQ(plot.Pane->height(), plot.Pane->sizeHint().height());
  EXPECT_EQ(f.ClientArea->height(), screenHeight) << "the screen lost rows";
  EXPECT_GT(plot.Pane->y(), f.ClientArea->geometry().bottom());
  EXPECT_LT(plot.Pane->geometry().bottom(), f.StatusBar->y());
  // Opening the window again (its activation) keeps the height.
  f.ApplyFontMetrics();
  EXPECT_EQ(f.height(), height + plot.Pane->height());

  PressCtrlShiftP(f);
  EXPECT_FALSE(plot.Plot1->isChecked());
  EXPECT_FALSE(plot.Pane->isVisibleTo(&f));
  EXPECT_EQ(f.height(), height);
  PressCtrlShiftP(f);
  EXPECT_TRUE(plot.Pane->isVisibleTo(&f));
}

TEST_F(PlotWindowTest, OnALowDesktopThePaneGivesUpHeightDownToItsLeast) {
  int height = 0;
  {
    WorkAreaOverride desktop(QRect(0, 0, 2000, 2000));
    height = Create().height();
    CloseForm();
  }
  const struct {
    int room;  // the desktop's height beyond the window without the pane
    int pane;
  } cases[] = {{1000, 240}, {150, 150}, {50, TPlotItem::kMinPaneHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    WorkAreaOverride desktop(QRect(0, 0, 2000, height + c.room));
    Discard();
    WriteSettings("[SETTINGS]\n");  // the last case's close wrote PLOT=1
    TMainForm& f = Create();
    f.PlotItem->Plot1->trigger();
    EXPECT_EQ(f.PlotItem->Pane->height(), c.pane);
    EXPECT_EQ(f.height(), height + c.pane);
  }
}

TEST_F(PlotWindowTest, ReceivedLinesReachThePlotInEveryModeHiddenOrPaused) {
  const struct {
    const char* what;
    int ansi, hex;
    bool shown, paused;
  } cases[] = {
      {"plain text, hidden", 0, 0, false, false},
      {"ANSI, shown", 1, 0, true, false},
      {"emulation, paused", 2, 0, true, true},
      {"hex, hidden", 0, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Discard();
    WriteSettings("[SETTINGS]\nCTSCTRL=0\nANSI=" + std::to_string(c.ansi) +
                  "\nHEX=" + std::to_string(c.hex) + "\n");
    TMainForm& f = Create();
    f.PlotItem->SetShown(c.shown);
    f.PlotItem->Pane->SetPaused(c.paused);
    DeliverAndTick(f, "t h\r\n21.5 40");
    DeliverAndTick(f, "\r\n21.75 41\r\n");
    const TSampleStore& samples = f.PlotItem->Recorder.Samples();
    ASSERT_EQ(samples.SeriesInUse(), 2);
    ASSERT_EQ(samples.Series(1).Size(), 2u);
    EXPECT_EQ(samples.Series(0).Value(1), 21.75);
    EXPECT_EQ(samples.Series(1).Value(0), 40);
    EXPECT_EQ(f.PlotItem->Recorder.SeriesLabels(), QStringList({"t", "h"}));
  }
}

// The View menu's item writes what the pane's button does: every kept line.
TEST_F(PlotWindowTest, TimesFollowTheTickCountAcrossItsWrapAndExportFromTheMenu) {
  testing_seams::SteppingClock clock;
  clock.now = 0xFFFFFF00u;
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  TMainForm& f = Create();
  DeliverAndTick(f, "1 2\n");
  clock.now += 0x200;  // past the wrap
  DeliverAndTick(f, "3 4\n");
  const TSampleRing& ring = f.PlotItem->Recorder.Samples().Series(0);
  ASSERT_EQ(ring.Size(), 2u);
  EXPECT_EQ(ring.Time(1) - ring.Time(0), 0x200u);

  dialogs.Confirm(QFile::encodeName(dir.filePath("plot.csv")).toStdString());
  f.PlotItem->ExportPlotCsv1->trigger();
  EXPECT_EQ(ReadFile("plot.csv"), "time,1,2\n0.000,1,2\n0.512,3,4\n");
}

// Typed into a y field, keys stay there and never reach the port; Escape
// there gives the keys back to the screen, Ctrl+Shift+P hides the pane and
// gives them back too.
TEST_F(PlotWindowTest, ThePaneFieldsKeepTheirKeys) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\nPLOT=1\n");
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QLineEdit* low = f.PlotItem->Pane->findChildren<QLineEdit*>().value(0);
  ASSERT_NE(low, nullptr);
  low->setFocus();
  QTest::keyClicks(low, "-5");
  EXPECT_EQ(low->text(), "-5");
  f.Timer1Timer(&f.Timer1);
  EXPECT_TRUE(com2->written.empty());
  QTest::keyClick(low, Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), f.ClientArea);
  EXPECT_TRUE(f.PlotItem->Shown());
  low->setFocus();
  QTest::keyClick(low, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f.PlotItem->Shown());
  EXPECT_EQ(QApplication::focusWidget(), f.ClientArea);
}

TEST_F(PlotWindowTest, TheSettingsAreReadAtStartAndPlotIsWrittenAtCloseWhenSwitched) {
  const struct {
    const char* setting;
    int switches;
    const char* saved;  // the line after close, or "" when none was written
    std::size_t samples;
  } cases[] = {
      {"", 1, "PLOT=1", 100000},
      {"", 2, "", 100000},
      {"PLOT=1\n", 0, "PLOT=1", 100000},
      {"PLOT=1\nPLOTSAMPLES=500\n", 1, "PLOT=0", 500},
      {"PLOTSAMPLES=0\n", 0, "", 100000},
      {"PLOTSAMPLES=-7\n", 0, "", 100000},
      {"PLOTSAMPLES=many\n", 0, "", 100000},
      {"PLOTSAMPLES=50000000\n", 0, "", 1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + std::to_string(c.switches));
    Discard();
    WriteSettings(std::string("[SETTINGS]\nCTSCTRL=0\n") + c.setting);
    TMainForm& f = Create();
    const bool on = std::string(c.setting).find("PLOT=1") != std::string::npos;
    EXPECT_EQ(f.PlotItem->Plot1->isChecked(), on);
    EXPECT_EQ(f.PlotItem->Shown(), on);
    EXPECT_EQ(f.PlotItem->Recorder.Capacity(), c.samples);
    for (int i = 0; i < c.switches; ++i) f.PlotItem->Plot1->trigger();
    CloseForm();
    const std::string text = ReadFile("vellix.ini");
    if (c.saved[0] != '\0')
      EXPECT_NE(text.find(c.saved), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("PLOT="), std::string::npos) << text;
    const bool hadSamples = std::string(c.setting).find("PLOTSAMPLES") != std::string::npos;
    EXPECT_EQ(text.find("PLOTSAMPLES") != std::string::npos, hadSamples) << "written: " << text;
  }
}

}  // namespace
