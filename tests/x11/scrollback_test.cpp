// Scrolling back on a real X server: the keys and the wheel move the view,
// the status bar says so, arriving data leaves the view where it is, and a
// typed key returns to the live screen. None of the keys reaches the port.
// What a row of the view shows is read by selecting it with the mouse.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>

namespace x11 {
namespace {

class ScrollbackTest : public XSessionTest {
 protected:
  // The text of a row of the view: the row selected by a drag, as the primary
  // selection then reads.
  std::string RowText(int row) {
    const QByteArray marker = "(no selection)";
    if (!terminal->SetSelection(QStringLiteral("primary"), marker)) return "(xclip failed)";
    if (!terminal->Drag(grid.Centre(row, 0), grid.Centre(row, 79))) return "(drag failed)";
    QByteArray text = marker;
    WaitUntil([&] {
      text = terminal->ReadSelection(QStringLiteral("primary"));
      return text != marker && !text.isEmpty();
    });
    return text.toStdString();
  }

  // Blue ink in the status bar's first panel: the "Scrolled back" text.
  bool SaysScrolledBack() {
    const QImage window = terminal->Grab();
    int blue = 0;
    for (int y = window.height() - 19; y < window.height(); ++y)
      for (int x = 0; x < 300 && x < window.width(); ++x) {
        const QColor c = window.pixelColor(x, y);
        blue += c.blue() > 150 && c.red() < 110 && c.green() < 110;
      }
    return blue > 0;
  }

  static std::string Rows(int first, int last) {
    std::string bytes;
    for (int i = first; i <= last; ++i)
      bytes += (i < 10 ? "row 0" : "row ") + std::to_string(i) + "\r\n";
    return bytes;
  }

  CellGrid grid;
};

TEST_F(ScrollbackTest, KeysAndWheelMoveTheViewUntilAKeyIsTyped) {
  ASSERT_TRUE(StartTerminal("ANSI=1\n"));
  TerminalUnderX& t = *terminal;
  grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  // 24 rows: rows 38 to 60 on the screen, the cursor on the last row.
  ASSERT_TRUE(t.WriteDevice(Rows(1, 60)));
  ASSERT_TRUE(WaitUntil([&] { return RowText(0) == "row 38"; })) << RowText(0);
  EXPECT_FALSE(SaysScrolledBack());

  const struct {
    const char* action;
    const char* top;
  } steps[] = {
      {"shift+Prior", "row 14"}, {"shift+Next", "row 38"}, {"shift+Home", "row 01"},
      {"shift+End", "row 38"},   {"wheel -2", "row 32"},   {"wheel 1", "row 35"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    const QString action = QString::fromLatin1(step.action);
    if (action.startsWith(QStringLiteral("wheel ")))
      ASSERT_TRUE(t.Wheel(grid.Centre(10, 40), action.mid(6).toInt()));
    else
      ASSERT_TRUE(t.Key(action));
    EXPECT_EQ(RowText(0), step.top);
  }
  EXPECT_TRUE(WaitUntil([&] { return SaysScrolledBack(); }));

  // Three more rows, then a mark written over the live screen's top row: the
  // view, still on row 35, is six rows back now and shows that row as its
  // row 6.
  ASSERT_TRUE(t.WriteDevice(Rows(61, 63) + "\x1b[1;1Hmark"));
  EXPECT_TRUE(WaitUntil([&] { return RowText(6) == "mark41"; })) << RowText(6);
  EXPECT_EQ(RowText(0), "row 35") << "the view moved with the arriving rows";

  ASSERT_TRUE(t.Type("x"));
  EXPECT_EQ(t.ReadDevice(1), "x") << "a scroll key reached the port";
  EXPECT_EQ(RowText(0), "mark41");
  EXPECT_TRUE(WaitUntil([&] { return !SaysScrolledBack(); }));
}

}  // namespace
}  // namespace x11
