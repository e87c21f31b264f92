// Copy and paste on a real X server: a drag and a double click put text on
// the primary selection, Ctrl+Shift+C on the clipboard; Ctrl+Shift+V,
// Shift+Insert and the middle button send the selections as typed, line
// breaks as CR, and 100 KB arrive byte for byte. Ctrl+C and Ctrl+V still send
// their control codes.
#include "x11/x_session.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace x11 {
namespace {

const QString kPrimary = QStringLiteral("primary");
const QString kClipboard = QStringLiteral("clipboard");

TEST_F(XSessionTest, SelectingPutsTextOnThePrimarySelectionAndCtrlShiftCCopiesIt) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  ASSERT_TRUE(t.WriteDevice("first line   \r\nsecond line\r\n"));

  const QByteArray both = "first line\nsecond line";
  ASSERT_TRUE(WaitUntil([&] {
    return t.Drag(grid.Centre(0, 0), grid.Centre(1, 79)) && t.ReadSelection(kPrimary) == both;
  })) << t.ReadSelection(kPrimary).toStdString();
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+c")));
  EXPECT_TRUE(WaitUntil([&] { return t.ReadSelection(kClipboard) == both; }))
      << t.ReadSelection(kClipboard).toStdString();

  ASSERT_TRUE(t.DoubleClick(grid.Centre(1, 2)));
  EXPECT_TRUE(WaitUntil([&] { return t.ReadSelection(kPrimary) == "second"; }))
      << t.ReadSelection(kPrimary).toStdString();

  ASSERT_TRUE(t.Type("z"));
  EXPECT_EQ(t.ReadDevice(1), "z") << "Ctrl+Shift+C sent a byte";
}

TEST_F(XSessionTest, PasteKeysAndTheMiddleButtonSendTheSelectionsAsTyped) {
  ASSERT_TRUE(StartTerminal());
  TerminalUnderX& t = *terminal;
  const CellGrid grid = MeasureCells(t);
  ASSERT_TRUE(grid.Valid()) << "no caret at the first cell";
  const struct {
    const QString* selection;  // set to text first, unless null
    const char* text;          // UTF-8
    const char* action;
    std::string sent;
  } cases[] = {
      {&kClipboard, "ab\ncd\r\nef", "ctrl+shift+v", "ab\rcd\ref"},
      {&kClipboard, "Gr\u00fc\u00dfe \u20ac\u4e2d", "shift+Insert",
       "Gr\xFC\xDF"
       "e \x80"},
      {&kPrimary, "pq\nrs", "middle click", "pq\rrs"},
      {nullptr, "", "ctrl+v", "\x16"},
      {nullptr, "", "ctrl+c", "\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    if (c.selection) ASSERT_TRUE(t.SetSelection(*c.selection, QByteArray(c.text)));
    if (std::string(c.action) == "middle click")
      ASSERT_TRUE(t.Click(grid.Centre(5, 5), 2));
    else
      ASSERT_TRUE(t.Key(QString::fromLatin1(c.action)));
    EXPECT_EQ(t.ReadDevice(c.sent.size()), c.sent);
  }
}

TEST_F(XSessionTest, AHundredKilobytePasteArrivesByteForByte) {
  // At 921600 baud a tick moves up to the output queue's room, so the paste
  // takes a second or two of ticks.
  ASSERT_TRUE(StartTerminal("BAUD=921600\n"));
  TerminalUnderX& t = *terminal;
  std::mt19937 random(11);
  QByteArray text;
  while (text.size() < 100 * 1024) {
    const unsigned pick = random() % 50;
    text += pick == 0 ? '\n' : static_cast<char>(' ' + random() % 95);
  }
  std::string expected = text.toStdString();
  for (char& c : expected)
    if (c == '\n') c = '\r';

  ASSERT_TRUE(t.SetSelection(kClipboard, text));
  ASSERT_TRUE(t.Key(QStringLiteral("ctrl+shift+v")));
  const std::string received = t.ReadDevice(expected.size());
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

}  // namespace
}  // namespace x11
