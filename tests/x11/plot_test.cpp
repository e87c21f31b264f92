// The plot on a real X server: with PLOT=1 the pane shows below the screen;
// the device sends a header and sine/cosine pairs, the x axis is switched to
// the sample number with the mouse and the keys, and the picture shows two
// colours across the plot; View > "Export plot CSV..." from the keyboard
// writes every line the device sent, values equal; Ctrl+Shift+P hides the
// pane from its own controls and shows it again from the screen.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace x11 {
namespace {

constexpr int kStatusBarHeight = 19;
constexpr int kPaneHeight = 240;
constexpr int kLines = 1000;  // the sample-number view's width

class PlotTest : public XSessionTest {};

// Saturated pixels of the plot by hue (30-degree bins), each bin counted in
// the four quarters of the width.
std::map<int, std::vector<int>> HuesAcross(const QImage& image, const QRect& plot) {
  std::map<int, std::vector<int>> hues;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.hsvSaturationF() < 0.5 || c.valueF() < 0.4) continue;
      auto& quarters = hues[c.hsvHue() / 30];
      quarters.resize(4);
      ++quarters[(x - plot.left()) * 4 / plot.width()];
    }
  return hues;
}

TEST_F(PlotTest, SinCosFromTheDeviceDrawTwoColoursAndExportEveryLine) {
  ASSERT_TRUE(StartTerminal("PLOT=1\n"));
  TerminalUnderX& t = *terminal;
  const int shown = t.Geometry(t.Window()).height();

  std::vector<std::string> sent;
  std::string bytes = "sin cos\r\n";
  for (int i = 0; i < kLines; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%.6f %.6f", std::sin(i / 40.0), std::cos(i / 40.0));
    sent.emplace_back(line);
    bytes += sent.back() + "\r\n";
  }
  ASSERT_TRUE(t.WriteDevice(bytes));

  // The x range's box, at the left of the pane's controls: its list, then its
  // last entry, "Sample number".
  const QImage first = t.Grab();
  ASSERT_FALSE(first.isNull());
  const int paneTop = first.height() - kStatusBarHeight - kPaneHeight;
  ASSERT_TRUE(t.Click(QPoint(74, paneTop + 12)));
  ASSERT_TRUE(t.WaitForShownWindows(2)) << "the x range's list did not open";
  ASSERT_TRUE(t.Key("End Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1));

  // Below the controls, clear of the legend's first line.
  const QRect plot(0, paneTop + 60, first.width(), kPaneHeight - 90);
  std::map<int, std::vector<int>> hues;
  auto twoAcross = [&] {
    hues = HuesAcross(t.Grab(), plot);
    int across = 0;
    for (const auto& [hue, quarters] : hues) {
      bool everywhere = true;
      for (int count : quarters) everywhere = everywhere && count >= 20;
      across += everywhere;
    }
    return across == 2;
  };
  EXPECT_TRUE(WaitUntil(twoAcross)) << hues.size() << " hues";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString csv = dir.filePath(QStringLiteral("plot.csv"));
  ASSERT_TRUE(t.Key("alt+v"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("e"));  // &Export plot CSV...
  const QString dialog = t.WaitForWindowTitled(QStringLiteral("^Save As$"));
  ASSERT_FALSE(dialog.isEmpty()) << "no save dialog";
  ASSERT_TRUE(t.WaitForKeyboard(dialog));
  ASSERT_TRUE(t.Type(csv));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1)) << "the dialog or a box stayed";

  QFile file(csv);
  ASSERT_TRUE(WaitUntil([&] { return file.exists(); })) << csv.toStdString();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = file.readAll().split('\n');
  ASSERT_EQ(rows.value(0), "time,sin,cos");
  ASSERT_EQ(rows.size(), kLines + 2) << "a row per line, and the last line end";
  for (int i = 0; i < kLines; ++i) {
    SCOPED_TRACE(i);
    const QList<QByteArray> fields = rows[i + 1].split(',');
    ASSERT_EQ(fields.size(), 3);
    double sinValue = 0, cosValue = 0;
    ASSERT_EQ(std::sscanf(sent[i].c_str(), "%lf %lf", &sinValue, &cosValue), 2);
    EXPECT_EQ(std::strtod(fields[1].constData(), nullptr), sinValue);
    EXPECT_EQ(std::strtod(fields[2].constData(), nullptr), cosValue);
  }

  // The keyboard is still in the x range's box, a control of the pane.
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), t.Window()}));
  ASSERT_TRUE(t.WaitForKeyboard(t.Window()));
  ASSERT_TRUE(t.Key("ctrl+shift+p"));
  EXPECT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).height() == shown - kPaneHeight; }))
      << t.Geometry(t.Window()).height();
  ASSERT_TRUE(t.Key("ctrl+shift+p"));  // now from the screen
  EXPECT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).height() == shown; }));
  ASSERT_TRUE(t.Type("ok"));
  EXPECT_EQ(t.ReadDevice(2), "ok") << "the screen did not get the keys back";

  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  EXPECT_NE(t.SettingsFile().indexOf(QStringLiteral("PLOT=1")), -1) << "PLOT was rewritten";
  terminal.reset();
}

}  // namespace
}  // namespace x11
