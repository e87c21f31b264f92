// A script run from the Transfer menu by keyboard: its send reaches the
// device, what the device answers still reaches the screen, and "Stop
// script" ends it (the item then reads "Run script..." again, which opens
// the file dialog).
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace x11 {
namespace {

class ScriptMenuTest : public XSessionTest {};

// "Run script..." is the Transfer menu's last item: Up from the first.
bool ChooseScriptItem(TerminalUnderX& t) {
  return t.Key(QStringLiteral("alt+t")) && t.WaitForShownWindows(2) &&
         t.Key(QStringLiteral("Up Return"));
}

bool RunScriptFile(TerminalUnderX& t, const QString& path) {
  if (!ChooseScriptItem(t)) return false;
  const QString open = t.WaitForWindowTitled(QStringLiteral("^Open$"));
  return !open.isEmpty() && t.WaitForKeyboard(open) && t.Type(path) &&
         t.Key(QStringLiteral("Return")) && t.WaitForShownWindows(1);
}

TEST_F(ScriptMenuTest, RunFromTheMenuShowsTheDeviceAndStopEndsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString endless = dir.filePath(QStringLiteral("endless.lua"));
  const QString again = dir.filePath(QStringLiteral("again.lua"));
  for (const auto& [path, text] :
       {std::pair{endless, "send('hello\\r') while true do expect('never') end\n"},
        std::pair{again, "send('again\\r')\n"}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  ASSERT_TRUE(StartTerminal("CTSCTRL=0\n"));
  TerminalUnderX& t = *terminal;
  const QRect screen = ScreenArea(t.Grab());
  ASSERT_FALSE(screen.isEmpty());
  ASSERT_TRUE(ColourBox(t.Grab(), qRgb(255, 0, 0), screen).isEmpty());

  ASSERT_TRUE(RunScriptFile(t, endless));
  EXPECT_EQ(t.ReadDevice(6), "hello\r");
  ASSERT_TRUE(t.WriteDevice("the board answers\r\n"));
  EXPECT_TRUE(WaitUntil([&] {
    const QImage shot = t.Grab();
    return !shot.isNull() && !ColourBox(shot, qRgb(255, 0, 0), screen).isEmpty();
  })) << "the received line is not on the screen";

  // Without a window manager nobody hands the keyboard back after a dialog.
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), t.Window()}));
  ASSERT_TRUE(t.WaitForKeyboard(t.Window()));
  ASSERT_TRUE(ChooseScriptItem(t));  // "Stop script"
  ASSERT_TRUE(t.WaitForShownWindows(1));
  ASSERT_TRUE(RunScriptFile(t, again)) << "the item did not read \"Run script...\" again";
  EXPECT_EQ(t.ReadDevice(6), "again\r");
  EXPECT_TRUE(t.Running());
}

}  // namespace
}  // namespace x11
