// The Line menu and Enter on a real X server: what Enter sends by the
// settings, and a Line choice made from the keyboard reaching the device's
// termios while bytes flow, then the settings file at close.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <string>

namespace x11 {
namespace {

class LineMenuTest : public XSessionTest {};

TEST_F(LineMenuTest, EnterSendsTheLineEndOfTheSettings) {
  const struct {
    const char* setting;
    std::string bytes;
  } rows[] = {{"", "\r"}, {"ENTER=lf\n", "\n"}, {"ENTER=CRLF\n", "\r\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.setting);
    ASSERT_TRUE(StartTerminal(row.setting));
    ASSERT_TRUE(terminal->Key("Return"));
    EXPECT_EQ(terminal->ReadDevice(row.bytes.size()), row.bytes);
    ASSERT_TRUE(terminal->Type("x"));
    EXPECT_EQ(terminal->ReadDevice(1), "x") << "Enter sent more than its line end";
    terminal.reset();
  }
}

TEST_F(LineMenuTest, KeyboardChoiceChangesTheOpenLineAndIsSaved) {
  ASSERT_TRUE(StartTerminal("; kept\n"));
  TerminalUnderX& t = *terminal;
  const QString before = t.SettingsFile();
  auto cflag = [&] {
    struct termios2 tio {};
    return ioctl(t.DeviceMaster(), TCGETS2, &tio) == 0 ? tio.c_cflag : tcflag_t{0};
  };
  ASSERT_EQ(cflag() & CSTOPB, 0u);
  ASSERT_TRUE(t.WriteDevice(std::string(4000, 'a')));
  // The menu opens at "5 data bits"; "2 stop bits" is ten items down.
  ASSERT_TRUE(t.Key("alt+l"));
  ASSERT_TRUE(t.WaitForShownWindows(2));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(t.Key("Down"));
  ASSERT_TRUE(t.WriteDevice(std::string(4000, 'b')));
  ASSERT_TRUE(t.Key("Return"));
  ASSERT_TRUE(t.WaitForShownWindows(1));
  EXPECT_TRUE(WaitUntil([&] { return (cflag() & CSTOPB) != 0; })) << "the line kept one stop bit";
  ASSERT_TRUE(t.WriteDevice(std::string(4000, 'c')));
  // The port was not closed: typing still reaches the device.
  ASSERT_TRUE(t.Type("k"));
  EXPECT_EQ(t.ReadDevice(1), "k");
  ASSERT_TRUE(t.Close());
  QString after = t.SettingsFile();
  EXPECT_EQ(after.count(QStringLiteral("\nSTOPBITS=2\n")), 1) << after.toStdString();
  after.replace(QStringLiteral("\nSTOPBITS=2\n"), QStringLiteral("\n"));
  EXPECT_EQ(after, before) << "another line changed";
  terminal.reset();
}

}  // namespace
}  // namespace x11
