// The View menu from the keyboard: its first items show the button panel and
// switch echo on, typed keys still reach the port, and a close the way a user
// closes the program keeps both choices.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <string>

namespace x11 {
namespace {

class ViewMenuTest : public XSessionTest {};

TEST_F(ViewMenuTest, PanelAndEchoChosenFromTheMenuAreSavedAtClose) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const int hidden = t.Geometry(t.Window()).height();
  ASSERT_GT(hidden, 0);

  ASSERT_TRUE(t.Key("alt+v"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Return"));  // the first item: Button panel
  ASSERT_TRUE(t.WaitForShownWindows(1));
  EXPECT_TRUE(WaitUntil([&] { return t.Geometry(t.Window()).height() > hidden; }))
      << "the panel did not show";

  ASSERT_TRUE(t.Key("alt+v"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Down Down Return"));  // Hex, then Echo
  ASSERT_TRUE(t.WaitForShownWindows(1));

  ASSERT_TRUE(t.Type("ok"));
  EXPECT_EQ(t.ReadDevice(2), "ok");

  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  const std::string saved = t.SettingsFile().toStdString();
  EXPECT_NE(saved.find("PANEL=1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ECHO=1\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("HEX="), std::string::npos) << saved;
  terminal.reset();
}

}  // namespace
}  // namespace x11
