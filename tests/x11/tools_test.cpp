// The everyday tools on a real X server: the send-bytes line sends exactly
// the bytes typed and gives the keys back on Escape; an F-key with a macro
// sends the macro's bytes in place of its own; Ctrl+Shift+T shows the
// timestamps gutter left of the screen, the screen's text as it was;
// Ctrl+Shift+F finds a word far back and offers it as the primary selection.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>

namespace x11 {
namespace {

TEST_F(XSessionTest, TheSendBytesLineSendsExactlyTheBytesTyped) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const QRect before = t.Geometry(t.Window());
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+h")));
  ASSERT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).height() > before.height(); }))
      << "the line did not show below the screen";
  ASSERT_TRUE(t.Type(QStringLiteral("\"AT\" 0D 0A")));
  ASSERT_TRUE(t.Key(QStringLiteral("Return")));
  EXPECT_EQ(t.ReadDevice(4), "AT\r\n");

  // Escape hides the line: the next key is typed into the screen.
  ASSERT_TRUE(t.Key(QStringLiteral("Escape")));
  ASSERT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).height() == before.height(); }));
  ASSERT_TRUE(t.Type(QStringLiteral("z")));
  EXPECT_EQ(t.ReadDevice(1), "z");
}

TEST_F(XSessionTest, AnFKeyWithAMacroSendsItsBytes) {
  ASSERT_TRUE(StartTerminal("[MACROS]\nF2=\"ver\\r\" 01\n"));
  TerminalUnderX& t = *terminal;
  ASSERT_TRUE(t.Key(QStringLiteral("F2")));
  EXPECT_EQ(t.ReadDevice(5), "ver\r\x01");
}

TEST_F(XSessionTest, CtrlShiftTShowsTheGutterAndLeavesTheTextAsItWas) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  ASSERT_TRUE(t.WriteDevice("hello\r\n"));
  // The first row alone: the caret blinks on the second.
  const QRect row(grid.width, grid.area.top() + grid.height, 80 * grid.width, grid.height);
  // The text may come in more than one read: the row is taken once the caret
  // stands below it and two pictures in a row agree on it.
  ASSERT_TRUE(WaitUntil([&] { return ShownCaret(t).top() > row.bottom(); }))
      << "the caret did not reach the second row";
  QImage before, last;
  ASSERT_TRUE(WaitUntil([&] {
    before = t.Grab();
    if (before.isNull()) return false;
    const bool settled = !last.isNull() && last.copy(row) == before.copy(row);
    last = before;
    if (!settled) return false;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x <= row.right(); ++x)
        if (before.pixel(x, y) != qRgb(0, 0, 0)) return true;
    return false;
  })) << "the received text never showed";

  const int width = t.Geometry(t.Window()).width();
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+t")));
  const int gutter = 13 * grid.width;
  ASSERT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).width() == width + gutter; }))
      << t.Geometry(t.Window()).width() << " after " << width;
  QImage after;
  ASSERT_TRUE(WaitUntil([&] {
    after = t.Grab();
    return !after.isNull() && after.copy(row.translated(gutter, 0)) == before.copy(row);
  })) << "the text changed or did not move by the gutter";
  const QRect left(grid.width, row.top(), gutter, grid.height);
  EXPECT_NE(after.copy(left), before.copy(left)) << "no time left of the first column";
}

TEST_F(XSessionTest, CtrlShiftFFindsAWordFiveThousandRowsBack) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  std::string flood = "boot: kernel panic at 0x1F\r\n";
  for (int i = 0; i < 5000; ++i) flood += "row " + std::to_string(i) + " ok\r\n";
  ASSERT_TRUE(t.WriteDevice(flood));
  ASSERT_TRUE(t.SetSelection(QStringLiteral("primary"), "before"));
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+f")));
  // Typed at once, the field may still be searching an older part of the
  // flood: Return looks again until the word is found.
  ASSERT_TRUE(t.Type(QStringLiteral("PANIC")));
  EXPECT_TRUE(WaitUntil([&] {
    if (t.ReadSelection(QStringLiteral("primary")) == "panic") return true;
    t.Key(QStringLiteral("shift+Return"));
    return false;
  })) << t.ReadSelection(QStringLiteral("primary")).toStdString();
  // The search sent nothing to the device.
  ASSERT_TRUE(t.Key(QStringLiteral("Escape")));
  ASSERT_TRUE(t.Type(QStringLiteral("z")));
  EXPECT_EQ(t.ReadDevice(1), "z");
}

}  // namespace
}  // namespace x11
