// Menus, driven from the keyboard or the mouse, give the keys back to the port
// when they close, and the caret stands at the cursor cell again.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace x11 {
namespace {

// The caret inverts the black screen to white (the status bar has white
// edges of its own).
constexpr QRgb kCaret = qRgb(255, 255, 255);

// The screen: the rows that are black at the window's right edge, which no
// cell reaches, between the menu bar and the status bar.
QRect ScreenArea(const QImage& window) {
  const int x = window.width() - 2;
  int top = 0;
  while (top < window.height() && window.pixel(x, top) != qRgb(0, 0, 0)) ++top;
  int bottom = top;
  while (bottom + 1 < window.height() && window.pixel(x, bottom + 1) == qRgb(0, 0, 0)) ++bottom;
  return QRect(0, top, window.width(), bottom - top + 1);
}

// Where the caret stands, waiting through its blink; empty when it does not
// show before the deadline.
QRect ShownCaret(const TerminalUnderX& terminal) {
  QRect caret;
  WaitUntil([&] {
    const QImage window = terminal.Grab();
    if (window.isNull()) return false;
    caret = ColourBox(window, kCaret, ScreenArea(window));
    return caret.width() == 2 && caret.height() > 2;
  });
  return caret;
}

struct MenuCase {
  const char* name;
  // xdotool key chords, or: "click menu" (the first title of the menu bar),
  // "click screen", "menu shown", "menu gone" (wait for the menu to open or close).
  std::vector<std::string> steps;
};

const MenuCase kCases[] = {
    {"KeyboardChoice", {"alt+b", "menu shown", "Down", "Return", "menu gone"}},
    {"KeyboardCancel", {"alt+c", "menu shown", "Escape", "menu gone", "Escape"}},
    {"KeyboardThenClickOnScreen", {"alt+c", "menu shown", "click screen", "menu gone"}},
    {"MouseCancel", {"click menu", "menu shown", "Escape", "menu gone"}},
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuKeysTest : public XSessionTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuKeysTest, TypingReachesThePortAfterTheMenuCloses) {
  ASSERT_TRUE(StartTerminal("ECHO=1\n"));
  TerminalUnderX& t = *terminal;
  const QRect home = ShownCaret(t);
  ASSERT_FALSE(home.isEmpty()) << "no caret after start";
  ASSERT_TRUE(t.Type("ab"));
  ASSERT_EQ(t.ReadDevice(2), "ab");
  const QRect before = ShownCaret(t);
  const int cellWidth = (before.x() - home.x()) / 2;
  ASSERT_GT(cellWidth, 0) << "the caret did not follow the echo";
  EXPECT_EQ(home.x(), cellWidth) << "the caret is not at the first cell";

  for (const std::string& step : GetParam().steps) {
    SCOPED_TRACE(step);
    if (step == "menu shown") {
      ASSERT_TRUE(t.WaitForShownWindows(2));
    } else if (step == "menu gone") {
      ASSERT_TRUE(t.WaitForShownWindows(1));
    } else if (step == "click menu") {
      ASSERT_TRUE(t.Click({16, 8}));
    } else if (step == "click screen") {
      ASSERT_TRUE(t.Click({300, 200}));
    } else {
      ASSERT_TRUE(t.Key(QString::fromStdString(step)));
    }
  }

  // Each of these is a mnemonic of the menu bar: a bar that kept the keyboard
  // would take them (and "s" would open the send dialog).
  ASSERT_TRUE(t.Type("scb"));
  EXPECT_EQ(t.ReadDevice(3), "scb");
  EXPECT_EQ(t.ShownWindows(), 1) << "a menu or dialog opened";
  const QRect after = ShownCaret(t);
  ASSERT_FALSE(after.isEmpty()) << "no caret after the menu";
  EXPECT_EQ(after.x(), before.x() + 3 * cellWidth) << "the caret is not at the cursor cell";
  EXPECT_EQ(after.y(), before.y()) << "the caret is not at the cursor cell";
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuKeysTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace x11
