// The terminal emulation (ANSI=2) on a real X server: keys send xterm's
// sequences in the normal and the application cursor mode, Backspace DEL; a
// plain click goes to a program that asked for mouse reports while Shift with
// a drag still selects; a paste is bracketed when the program asked; and Hex
// on and off in the middle of a session shows the program's screen again.
// Each step the device sends ends with a cursor-position query, whose answer
// says the terminal has taken everything before it.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <string>

namespace x11 {
namespace {

// Sends bytes and a position query, and reads the answer to it.
::testing::AssertionResult Settle(TerminalUnderX& t, const std::string& bytes) {
  if (!t.WriteDevice(bytes + "\x1b[6n")) return ::testing::AssertionFailure() << "not written";
  std::string answer = t.ReadDevice(1);
  while (!answer.empty() && answer.back() != 'R') {
    const std::string more = t.ReadDevice(1);
    if (more.empty()) break;
    answer += more;
  }
  if (answer.rfind("\x1b[", 0) != 0 || answer.back() != 'R')
    return ::testing::AssertionFailure() << "no position report: " << answer;
  return ::testing::AssertionSuccess();
}

TEST_F(XSessionTest, KeysSendXtermSequencesAndBackspaceSendsDel) {
  ASSERT_TRUE(StartTerminal("ANSI=2\n"));
  TerminalUnderX& t = *terminal;
  const struct {
    const char* mode;  // what the device sends first
    const char* key;
    std::string sent;
  } cases[] = {
      {"", "Up", "\x1b[A"},           {"", "Home", "\x1b[H"},    {"", "Prior", "\x1b[5~"},
      {"", "F5", "\x1b[15~"},         {"", "BackSpace", "\x7f"}, {"", "Return", "\r"},
      {"\x1b[?1h", "Up", "\x1bOA"},   {"", "Home", "\x1bOH"},    {"", "Prior", "\x1b[5~"},
      {"\x1b[?1l", "Down", "\x1b[B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    if (*c.mode) {
      ASSERT_TRUE(Settle(t, c.mode));
    }
    ASSERT_TRUE(t.Key(QString::fromLatin1(c.key)));
    EXPECT_EQ(t.ReadDevice(c.sent.size()), c.sent);
  }
  // xdotool binds a character the keymap lacks to a spare keycode only for
  // the moment of the stroke: a busy terminal may read the keymap after it is
  // unbound and make nothing of the stroke. Then it is typed once more.
  ASSERT_TRUE(t.Type(QStringLiteral("\u00e9")));
  std::string typed = t.ReadDevice(2, std::chrono::seconds(3));
  if (typed.empty()) {
    ASSERT_TRUE(t.Type(QStringLiteral("\u00e9")));
    typed = t.ReadDevice(2);
  }
  EXPECT_EQ(typed, "\xc3\xa9") << "typed characters go out as UTF-8";
}

// The keys a board's console needs: Alt with a key is ESC and the key, and
// opens no menu; F10 is the program's and Ctrl+Shift+F10 opens the first
// menu; Ctrl+Space is NUL; each key's bytes come in one read; a wheel turn is
// reported at the cell under the pointer.
TEST_F(XSessionTest, AltF10AndTheWheelBelongToTheProgram) {
  ASSERT_TRUE(StartTerminal("ANSI=2\n"));
  TerminalUnderX& t = *terminal;
  const struct {
    const char* key;
    std::string sent;
  } cases[] = {
      {"alt+b",
       "\x1b"
       "b"},
      {"alt+shift+b",
       "\x1b"
       "B"},
      {"alt+period", "\x1b."},
      {"F10", "\x1b[21~"},
      {"ctrl+space", std::string(1, '\0')},
      {"ctrl+slash", "\x1f"},
      {"Up", "\x1b[A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(t.Key(QString::fromLatin1(c.key)));
    // One read takes what one write put on the line.
    pollfd ready{t.DeviceMaster(), POLLIN, 0};
    ASSERT_TRUE(WaitUntil([&] { return poll(&ready, 1, 0) == 1; }));
    char got[64];
    const ssize_t n = read(t.DeviceMaster(), got, sizeof got);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), c.sent);
    EXPECT_EQ(t.ShownWindows(), 1) << "a menu opened";
  }

  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+F10")));
  ASSERT_TRUE(t.WaitForShownWindows(2)) << "the first menu did not open";
  ASSERT_TRUE(t.Key(QStringLiteral("Escape")));
  ASSERT_TRUE(t.WaitForShownWindows(1));
  ASSERT_TRUE(t.Type(QStringLiteral("z")));
  EXPECT_EQ(t.ReadDevice(1), "z") << "Ctrl+Shift+F10 or the menu's Escape reached the device";

  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  ASSERT_TRUE(Settle(t, "\x1b[?1006;1000h"));
  ASSERT_TRUE(t.Wheel(grid.Centre(4, 9), -1));
  const std::string wheel = "\x1b[<64;10;5M";
  EXPECT_EQ(t.ReadDevice(wheel.size()), wheel);
}

TEST_F(XSessionTest, AClickReportsToTheProgramAndShiftDragStillSelects) {
  ASSERT_TRUE(StartTerminal("ANSI=2\n"));
  TerminalUnderX& t = *terminal;
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  ASSERT_TRUE(Settle(t, "hello world\x1b[?1000h\x1b[?1006h"));

  ASSERT_TRUE(t.Click(grid.Centre(2, 3)));
  const std::string report = "\x1b[<0;4;3M\x1b[<0;4;3m";
  EXPECT_EQ(t.ReadDevice(report.size()), report);

  const QPoint from = grid.Centre(0, 0), to = grid.Centre(0, 4);
  ASSERT_TRUE(
      RunTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"),   QStringLiteral("shift"),
                                          QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                          QStringLiteral("--window"),  t.Window(),
                                          QString::number(from.x()),   QString::number(from.y()),
                                          QStringLiteral("mousedown"), QStringLiteral("1"),
                                          QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                          QStringLiteral("--window"),  t.Window(),
                                          QString::number(to.x()),     QString::number(to.y()),
                                          QStringLiteral("mouseup"),   QStringLiteral("1"),
                                          QStringLiteral("keyup"),     QStringLiteral("shift")}));
  EXPECT_TRUE(WaitUntil([&] { return t.ReadSelection(QStringLiteral("primary")) == "hello"; }))
      << t.ReadSelection(QStringLiteral("primary")).toStdString();
  ASSERT_TRUE(t.Type(QStringLiteral("z")));
  EXPECT_EQ(t.ReadDevice(1), "z") << "the Shift drag sent a report";
}

TEST_F(XSessionTest, APasteIsBracketedWhenTheProgramAsks) {
  ASSERT_TRUE(StartTerminal("ANSI=2\n"));
  TerminalUnderX& t = *terminal;
  ASSERT_TRUE(t.SetSelection(QStringLiteral("clipboard"), QByteArray("ab\ncd")));
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+v")));
  EXPECT_EQ(t.ReadDevice(5), "ab\rcd");
  ASSERT_TRUE(Settle(t, "\x1b[?2004h"));
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+v")));
  const std::string bracketed = "\x1b[200~ab\rcd\x1b[201~";
  EXPECT_EQ(t.ReadDevice(bracketed.size()), bracketed);
}

// The Hex button in the middle of a full-screen session: the hex view while
// on (the emulator still answers), the program's screen again when off.
TEST_F(XSessionTest, HexOnAndOffShowsTheProgramsScreenAgain) {
  ASSERT_TRUE(StartTerminal("ANSI=2\nPANEL=1\n"));
  TerminalUnderX& t = *terminal;
  ASSERT_TRUE(Settle(t, "\x1b[?25l\x1b[2J\x1b[5;10H\x1b[44;33m a program's screen \x1b[0m"));
  QImage program;
  ASSERT_TRUE(WaitUntil([&] {
    program = t.Grab();
    return !program.isNull() && !ColourBox(program, qRgb(0, 0, 238)).isEmpty();
  })) << "the blue of the program's screen does not show";
  const QRect screen = ScreenArea(program);
  const QPoint hexButton(104 + 19, screen.bottom() + 1 + 4 + 12);
  // xdotool's synchronous move waits in vain for a pointer already there: the
  // pointer comes to the button from just above it each time.
  const auto clickHex = [&] {
    return RunTool(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                t.Window(), QString::number(hexButton.x()), QString::number(hexButton.y() - 20)}) &&
           t.Click(hexButton);
  };

  ASSERT_TRUE(clickHex());
  ASSERT_TRUE(WaitUntil([&] {
    const QImage hex = t.Grab();
    return !hex.isNull() && ColourBox(hex, qRgb(0, 0, 238), screen).isEmpty();
  })) << "the hex view does not show";
  // Bytes that do not change the program's screen, in the hex view.
  ASSERT_TRUE(Settle(t, "\x1b[1m\x1b[0m"));

  ASSERT_TRUE(clickHex());
  QImage again;
  EXPECT_TRUE(WaitUntil([&] {
    again = t.Grab();
    return !again.isNull() && again.copy(screen) == program.copy(screen);
  })) << "the program's screen does not come back";
}

}  // namespace
}  // namespace x11
