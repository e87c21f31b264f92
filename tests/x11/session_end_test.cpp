// A logout or `kill` (SIGTERM) closes the window as its close box does: the
// changed rate is saved and the program exits cleanly, also while a modal box
// is open.
#include "x11/x_session.h"

#include <gtest/gtest.h>

namespace x11 {
namespace {

class SessionEndTest : public XSessionTest {};

TEST_F(SessionEndTest, SigtermSavesTheChosenRateAndExits) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  ASSERT_TRUE(t.Key("alt+b"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Down Return"));  // the second rate of the menu, 2400
  ASSERT_TRUE(t.WaitForShownWindows(1));
  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  EXPECT_TRUE(t.SettingsFile().contains(QStringLiteral("BAUD=2400")))
      << t.SettingsFile().toStdString();
  terminal.reset();
}

TEST_F(SessionEndTest, SigtermWhileTheDisconnectBoxIsOpenClosesBoth) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  // From the COM menu along the menu bar to Disconnect, which has no mnemonic.
  ASSERT_TRUE(t.Key("alt+c"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  ASSERT_TRUE(t.Key("Right Right Right Return"));
  ASSERT_TRUE(t.WaitForShownWindows(2));  // the main window and the box
  ASSERT_TRUE(t.Close()) << t.Output().toStdString();
  terminal.reset();
}

}  // namespace
}  // namespace x11
