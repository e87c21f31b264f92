// The everyday tools on a real X server: the send-bytes line sends exactly
// the bytes typed and gives the keys back on Escape; an F-key with a macro
// sends the macro's bytes in place of its own.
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

}  // namespace
}  // namespace x11
