// The screen follows the window on a real X server: a window resized larger
// gives more columns, so a 120-character line from the device stays on one
// row (read back by a copy); the size is written at close and comes back at
// the next start. Zoom keeps the columns and rows: the window follows the
// font.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>

namespace x11 {
namespace {

class ScreenSizeTest : public XSessionTest {
 protected:
  // A line of 120 characters, each column's own.
  static std::string LongLine() {
    std::string line;
    for (int k = 0; k < 120; ++k) line += static_cast<char>('!' + k % 90);
    return line;
  }

  // Row 0 dragged across 120 columns reads back as the line, not wrapped.
  static bool RowHoldsTheLine(TerminalUnderX& t, const CellGrid& grid) {
    const QByteArray line = QByteArray::fromStdString(LongLine());
    return WaitUntil([&] {
      return t.Drag(grid.Centre(0, 0), grid.Centre(0, 119)) &&
             t.ReadSelection(QStringLiteral("primary")) == line;
    });
  }

  static int SavedKey(const std::string& settings, const char* key) {
    const QRegularExpression pattern(QStringLiteral("(?m)^%1=(\\d+)$").arg(QLatin1String(key)));
    const auto match = pattern.match(QString::fromStdString(settings));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }
};

TEST_F(ScreenSizeTest, AWiderWindowKeepsALongLineOnOneRowAndTheSizeComesBack) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), t.Window(),
                                                  QStringLiteral("1200"), QStringLiteral("800")}));
  ASSERT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).size() == QSize(1200, 800); }))
      << "the window kept its size";
  ASSERT_TRUE(t.WriteDevice(LongLine() + "\r\n"));
  EXPECT_TRUE(RowHoldsTheLine(t, grid)) << t.ReadSelection(QStringLiteral("primary")).toStdString();

  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  const std::string saved = t.SettingsFile().toStdString();
  const int columns = SavedKey(saved, "COLUMNS"), lines = SavedKey(saved, "LINES");
  EXPECT_GE(columns, 120) << saved;
  EXPECT_GT(lines, 24) << saved;

  // The next start opens with that screen: a window wide and tall enough for
  // it, and the long line on one row again.
  ASSERT_TRUE(StartTerminal("COLUMNS=" + std::to_string(columns) +
                            "\nLINES=" + std::to_string(lines) + "\n"));
  TerminalUnderX& again = *terminal;
  const CellGrid grid2 = MeasureCells(again);
  ASSERT_TRUE(grid2.Valid());
  const QRect window = again.Geometry(again.Window());
  EXPECT_GE(window.width(), (columns + 1) * grid2.width) << window.width();
  EXPECT_GE(window.height(), (lines + 1) * grid2.height) << window.height();
  ASSERT_TRUE(again.WriteDevice(LongLine() + "\r\n"));
  EXPECT_TRUE(RowHoldsTheLine(again, grid2));
  terminal.reset();
}

TEST_F(ScreenSizeTest, CtrlPlusThenCtrlZeroKeepsTheColumnsAndRows) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const QSize designed = t.Geometry(t.Window()).size();
  ASSERT_FALSE(designed.isEmpty());
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+plus")));
  ASSERT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).size() != designed; }))
      << "the window did not follow the font";
  // Still 80 columns: a line of 80 fills row 0, the 81st character wraps.
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid());
  const std::string line(80, '=');
  ASSERT_TRUE(t.WriteDevice(line + "+"));
  EXPECT_TRUE(WaitUntil([&] {
    return t.Drag(grid.Centre(0, 0), grid.Centre(1, 79)) &&
           t.ReadSelection(QStringLiteral("primary")) == QByteArray::fromStdString(line + "\n+");
  })) << t.ReadSelection(QStringLiteral("primary")).toStdString();

  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+0")));
  EXPECT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).size() == designed; }))
      << "the window did not come back to its size";
  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  const std::string saved = t.SettingsFile().toStdString();
  EXPECT_EQ(saved.find("COLUMNS="), std::string::npos) << saved;
  EXPECT_EQ(saved.find("LINES="), std::string::npos) << saved;
  terminal.reset();
}

}  // namespace
}  // namespace x11
