// The plot pane offscreen: two series drawn in their own colours across the
// plot, drawing only on its frame, Pause, the wheel, the y limits, and the
// exports through the scripted save dialog.
#include "plot/PlotArea.h"
#include "plot/PlotPane.h"
#include "testing/dialog_script.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Feeds lines "sin cos" 10 ms apart from startMs, and returns their texts.
std::vector<std::string> FeedSinCos(TPlotRecorder& recorder, int lines, std::int64_t startMs = 0,
                                    double scale = 1) {
  // The texts are returned because six decimals round the values: a test that wants exact equality
  // has to compare with what was fed, not with sin and cos themselves. One period is about 314
  // lines, or 3.14 s.
  std::vector<std::string> texts;
  for (int i = 0; i < lines; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%.6f %.6f\r\n", scale * std::sin(i / 50.0),
                  scale * std::cos(i / 50.0));
    recorder.Feed(reinterpret_cast<const unsigned char*>(line), std::strlen(line),
                  startMs + 10 * i);
    texts.emplace_back(line);
  }
  return texts;
}

// Pixels of the colour in each quarter of the plot's width.
std::vector<int> CountAcross(const QImage& picture, const QRect& plot, const QColor& color) {
  // Only exact matches of the colour count, so blended edge pixels are left out. For a width of
  // 400, offsets 0 to 99 fall in quarter 0 and offset 399 gives 399 * 4 / 400 = 3, so the index
  // stays within the four counters.
  std::vector<int> counts(4);
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x)
      if (picture.pixelColor(x, y) == color) ++counts[(x - plot.left()) * 4 / plot.width()];
  return counts;
}

// The recorder is declared before the pane that is built on it, so it also outlives the pane. The
// plot rectangle is only filled in by Picture(), which a test must call before it uses plot.
class PlotPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pane.resize(640, 240);
    pane.show();
    QApplication::processEvents();
  }
  QImage Picture() {
    const QImage picture = pane.Picture();
    // Read after the picture has been made, so that the rectangle belongs to the picture being
    // returned.
    plot = pane.Area()->PlotRect();
    return picture;
  }

  TPlotRecorder recorder;
  TPlotPane pane{recorder};
  QRect plot;
};

TEST_F(PlotPaneTest, DrawsEachSeriesInItsColourAcrossThePlot) {
  FeedSinCos(recorder, 3000);  // 30 s
  for (const auto range : {TPlotPane::xrLast10s, TPlotPane::xrSampleNumber}) {
    SCOPED_TRACE(range);
    pane.SetXRange(range);
    const QImage picture = Picture();
    ASSERT_GT(plot.width(), 400);
    for (int k = 0; k < 2; ++k)
      for (const int count : CountAcross(picture, plot, PlotSeriesColor(k)))
        EXPECT_GT(count, 20) << k;
    // Series 2 was never fed. Finding none of its colour shows that nothing else in the plot is
    // drawn in a series colour, at least not in that one.
    for (const int count : CountAcross(picture, plot, PlotSeriesColor(2))) EXPECT_EQ(count, 0);
  }
  EXPECT_NE(PlotSeriesColor(0), PlotSeriesColor(1));
}

TEST_F(PlotPaneTest, ValuesAtTheEndsOfTheDoubleRangeStillDraw) {
  // The distance from -1.7e308 to 1.7e308 is 3.4e308, more than a double can hold, so a plain
  // maximum minus minimum would become infinite.
  const char* lines[] = {"1.7e308 -1.7e308\n", "-1.7e308 1e-300\n", "0 1.7e308\n"};
  for (int i = 0; i < 300; ++i)
    recorder.Feed(reinterpret_cast<const unsigned char*>(lines[i % 3]), std::strlen(lines[i % 3]),
                  10 * i);
  const QImage picture = Picture();
  for (int k = 0; k < 2; ++k) {
    const std::vector<int> counts = CountAcross(picture, plot, PlotSeriesColor(k));
    EXPECT_GT(counts[0], 0) << k;
  }
}

TEST_F(PlotPaneTest, ExportCsvWritesEveryLineFedWithItsValues) {
  const std::vector<std::string> fed = FeedSinCos(recorder, 500, 2000);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sincos.csv"));
  testing_seams::DialogScript dialogs;
  // The first export meets a cancelled dialog and must return false without creating the file; the
  // second is then confirmed with the same path.
  dialogs.Cancel();
  EXPECT_FALSE(pane.ExportCsv());
  EXPECT_FALSE(QFile::exists(path));
  dialogs.Confirm(path.toStdString());
  ASSERT_TRUE(pane.ExportCsv());
  EXPECT_TRUE(dialogs.optionsSeen.back() & ofOverwritePrompt);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = file.readAll().split('\n');
  ASSERT_EQ(rows.size(),
            static_cast<qsizetype>(fed.size()) + 2);  // header, rows, "" after the last
  EXPECT_EQ(rows[0], "time,1,2");
  for (std::size_t i = 0; i < fed.size(); ++i) {
    const QList<QByteArray> cells = rows[static_cast<qsizetype>(i) + 1].split(',');
    ASSERT_EQ(cells.size(), 3) << i;
    // The first strtod leaves rest at the blank after the sine, and the second skips that blank
    // and reads the cosine.
    char* rest = nullptr;
    const double sinFed = std::strtod(fed[i].c_str(), &rest);
    const double cosFed = std::strtod(rest, nullptr);
    // Times count from the first line, not from the 2000 ms it was fed at: row 7 arrived at 2070
    // ms and reads 0.070.
    EXPECT_EQ(cells[0].toDouble(), i / 100.0) << i;
    EXPECT_EQ(cells[1].toDouble(), sinFed) << i;
    EXPECT_EQ(cells[2].toDouble(), cosFed) << i;
  }
}

TEST_F(PlotPaneTest, SaveImageWritesThePlotAsPng) {
  FeedSinCos(recorder, 300);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("plot.png"));
  testing_seams::DialogScript dialogs;
  dialogs.Confirm(path.toStdString());
  ASSERT_TRUE(pane.SaveImage());
  const QImage saved(path, "PNG");
  ASSERT_FALSE(saved.isNull());
  // QImage's comparison also looks at the pixel format, and a loaded PNG need not have the format
  // of the picture in memory, so both are converted first.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            Picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(PlotPaneTest, PauseFreezesThePictureWhileLinesAreKept) {
  FeedSinCos(recorder, 1000);
  pane.SetPaused(true);
  const QImage frozen = Picture();
  // Takes up any redraw still due from the first lines or the pause, so that the later Frame() can
  // return true only because of the lines fed in between.
  pane.Area()->Frame();
  // Carries on from the last time, 9990 ms, at five times the height, so the picture has to change
  // once the pause ends. The last line arrives at 10000 + 10 * 999 = 19990 ms, the right edge
  // checked below.
  FeedSinCos(recorder, 1000, 10000, 5);
  EXPECT_EQ(recorder.Samples().Series(0).Size(), 2000u);
  EXPECT_FALSE(pane.Area()->Frame());
  EXPECT_EQ(Picture(), frozen);
  pane.SetPaused(false);
  EXPECT_NE(Picture(), frozen);
  EXPECT_DOUBLE_EQ(pane.Area()->View().right, 19990);
}

TEST_F(PlotPaneTest, TheWheelZoomsTheTimeAxisOnlyWhilePaused) {
  FeedSinCos(recorder, 2000);
  // Called for its side effect: it sets plot, from which the wheel position is worked out.
  Picture();
  const auto wheel = [this](int delta) {
    // Three quarters across the plot lies a quarter of the span left of the right edge, which is
    // why the anchor is right - span / 4.
    const QPointF at(plot.left() + plot.width() * 0.75, plot.center().y());
    QWheelEvent event(at, pane.Area()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane.Area(), &event);
  };
  // A reference, so each check reads the view as the latest wheel event left it.
  const TPlotView& view = pane.Area()->View();
  wheel(120);
  EXPECT_EQ(view.span, 10000);
  pane.SetPaused(true);
  const double anchor = view.right - view.span / 4;  // under the mouse
  wheel(120);
  EXPECT_DOUBLE_EQ(view.span, 8000);
  EXPECT_DOUBLE_EQ(view.right - view.span / 4, anchor);
  // Two notches back out: 120 is one notch, and each divides the span by 0.8, so 8000 becomes
  // 10000 and then 12500. The time under the mouse stays put.
  wheel(-240);
  EXPECT_DOUBLE_EQ(view.span, 12500);
  EXPECT_DOUBLE_EQ(view.right - view.span / 4, anchor);
}

TEST_F(PlotPaneTest, FixedYLimitsAsTyped) {
  struct Case {
    const char *low, *high;
    std::optional<double> yMin, yMax;
  };
  // An unreadable or infinite limit drops only its own side, as "abc" with "10" keeps the 10,
  // while a pair that is reversed or equal drops both. Blanks around a number are allowed.
  const Case cases[] = {
      {"", "", {}, {}},        {"0", "10", 0.0, 10.0}, {" -5 ", "", -5.0, {}},
      {"abc", "10", {}, 10.0}, {"10", "0", {}, {}},    {"1e3", "2E3", 1000.0, 2000.0},
      {"5", "5", {}, {}},      {"inf", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + " to " + c.high);
    pane.SetYLimits(c.low, c.high);
    EXPECT_EQ(pane.Area()->View().yMin, c.yMin);
    EXPECT_EQ(pane.Area()->View().yMax, c.yMax);
  }
  // 2 between 0 and 10 is drawn a fifth of the way up.
  for (int i = 0; i < 1000; ++i)
    recorder.Feed(reinterpret_cast<const unsigned char*>("2\n"), 2, 10 * i);
  pane.SetYLimits("0", "10");
  const QImage picture = Picture();
  // Rows count downwards and the bottom one stands for 0, so the fifth is subtracted from it. With
  // a height of 201, that is 40 rows above the bottom.
  const int expected = plot.bottom() - static_cast<int>(std::lround(0.2 * (plot.height() - 1)));
  EXPECT_EQ(picture.pixelColor(plot.center().x(), expected), PlotSeriesColor(0));
}

TEST(PlotAreaTest, PaintsOnItsFrameWhenLinesCameNeverPerLine) {
  TPlotRecorder recorder;
  TPlotArea area(recorder);
  area.resize(400, 200);
  area.show();
  area.Frame();
  QApplication::processEvents();
  // The frame and the paint that come with showing the area are handled before this count is
  // taken, so any later increase comes from the lines fed.
  const int frames = area.FramesDrawn();
  FeedSinCos(recorder, 200);
  QApplication::processEvents();
  EXPECT_EQ(area.FramesDrawn(), frames);
  // Frame() reports that there is something new to draw, but the paint is counted only after
  // events have run. The 200 lines add one frame, and with nothing fed since, the next Frame()
  // returns false.
  EXPECT_TRUE(area.Frame());
  QApplication::processEvents();
  EXPECT_EQ(area.FramesDrawn(), frames + 1);
  EXPECT_FALSE(area.Frame());
}

}  // namespace
