// Menus, driven from the keyboard or the mouse, give the keys back to the port
// when they close, and the caret stands at the cursor cell again.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace x11 {
namespace {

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
