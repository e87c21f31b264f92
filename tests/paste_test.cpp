// Pasting: the bytes a text becomes, the keys and the state of a paste that
// goes out over ticks like a file being sent, stopping it, never beside a
// file, and 100 KB through a real pseudo-terminal arriving byte for byte.
#include "support/form_fixture.h"
#include "support/pty.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <random>
#include <string>

namespace {

std::string Written(const testing_seams::ScriptedSerial& device) {
  return std::string(device.written.begin(), device.written.end());
}

TEST(PasteBytes, CharactersAsTypedAndEveryLineBreakAsCr) {
  const struct {
    const char* text;  // UTF-8
    std::string bytes;
  } cases[] = {
      {"ls -l", "ls -l"},
      {"a\nb\r\nc\rd", "a\rb\rc\rd"},
      {"\n\r\n\r\r\n", "\r\r\r\r"},
      {"tab\tand \x1b", "tab\tand \x1b"},
      {"\u00e9\u20ac\u00ff", "\xE9\x80\xFF"},
      {"\u4e2d\u00e0\U0001F600!", "\xE0!"},  // no Windows-1252 byte: left out
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PasteBytes(QString::fromUtf8(c.text)), c.bytes);
  }
}

class PasteTest : public FormFixture {
 protected:
  TMainForm& CreateWith(const std::string& settings = "CTSCTRL=0\n") {
    WriteSettings("[SETTINGS]\n" + settings);
    TMainForm& f = Create();
    f.Timer1.stop();
    return f;
  }

  // Lines of digits and letters, each ended by LF: `size` characters.
  static QString LongText(std::size_t size) {
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) text += (random() % 40 == 0) ? '\n' : char('0' + random() % 75);
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
  }

  // The send controls as they stand: button caption, its colour, menu item.
  static std::string Controls(const TMainForm& f) {
    return f.SendaFile->Caption().toStdString() +
           (f.SendaFile->FontColor() == clYellow ? " (yellow) / " : " / ") +
           f.Send1->text().toStdString();
  }

  void Ticks(TMainForm& f, int count) {
    for (int i = 0; i < count; ++i) f.Timer1Timer(&f);
  }
};

// The first block goes at once, the rest one block a tick (the rate's block,
// or what the port takes), in order; meanwhile the send controls read "Stop
// paste" and the transfer panel the progress, afterwards they are as before.
TEST_F(PasteTest, ALongPasteGoesOutOverTicksInOrder) {
  TMainForm& f = CreateWith();
  const QString text = LongText(5000);
  const std::string bytes = PasteBytes(text);
  const std::string idle = Controls(f);

  f.PasteText(text);
  EXPECT_EQ(com2->written.size(), 1024u);
  EXPECT_EQ(Controls(f), "Stop paste (yellow) / Stop paste");
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer),
            QString::asprintf("%i %%", int(1024 * 100 / bytes.size())));
  com2->writeAccepts = {64, 64, 10};  // the step's third piece comes back short
  f.Timer1Timer(&f);
  EXPECT_EQ(com2->written.size(), 1024u + 64 + 64 + 10);
  Ticks(f, 10);
  EXPECT_FALSE(f.FSession.Pasting());
  EXPECT_TRUE(Written(*com2) == bytes);
  EXPECT_EQ(Controls(f), idle);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "OK");
  EXPECT_TRUE(ui.beeps.empty());
}

// The send command stops a paste (no dialog); a paste is refused while a file
// is sent, and the file's bytes go out alone.
TEST_F(PasteTest, APasteAndAFileNeverGoOutTogether) {
  TMainForm& f = CreateWith();
  const std::string idle = Controls(f);
  f.PasteText(LongText(3000));
  ASSERT_TRUE(f.FSession.Pasting());
  f.SendaFileClick(f.SendaFile);
  EXPECT_FALSE(f.FSession.Pasting());
  EXPECT_EQ(dialogs.shown, 0);
  EXPECT_EQ(Controls(f), idle);
  EXPECT_EQ(f.StatusBar->PanelText(spTransfer), "User abort");
  EXPECT_EQ(ui.beeps.size(), 1u);
  Ticks(f, 5);
  EXPECT_EQ(com2->written.size(), 1024u) << "nothing after the stop";

  const std::string file(300, 'F');
  QFile out(dir.filePath("f.bin"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file.data(), static_cast<qint64>(file.size()));
  out.close();
  dialogs.Confirm(out.fileName().toStdString());
  f.SendaFileClick(f.SendaFile);
  ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
  com2->written.clear();
  ui.beeps.clear();
  f.PasteText(QStringLiteral("paste"));
  EXPECT_EQ(ui.beeps.size(), 1u);
  EXPECT_FALSE(f.FSession.Pasting());
  Ticks(f, 3);
  EXPECT_EQ(Written(*com2), file);
}

// A paste waits, as a send does, for room in the output queue and for CTS
// while CTS flow control is on; it is refused with a beep on a closed port.
TEST_F(PasteTest, APasteWaitsForRoomAndCtsAndNeedsAnOpenPort) {
  TMainForm& f = CreateWith("CTSCTRL=1\n");
  com2->modemStatus = 0;
  f.PasteText(QStringLiteral("abc"));
  Ticks(f, 2);
  EXPECT_TRUE(com2->written.empty());
  com2->modemStatus = MS_CTS_ON;
  com2->outQueueFill = com2->outQueueSize;
  Ticks(f, 2);
  EXPECT_TRUE(com2->written.empty());
  com2->outQueueFill = com2->outQueueSize - 2;
  f.Timer1Timer(&f);
  EXPECT_EQ(Written(*com2), "ab");
  com2->outQueueFill = 0;
  f.Timer1Timer(&f);
  EXPECT_EQ(Written(*com2), "abc");
  EXPECT_FALSE(f.FSession.Pasting());

  f.FPort->Close();
  f.PasteText(QStringLiteral("xyz"));
  EXPECT_FALSE(f.FSession.Pasting());
  EXPECT_EQ(ui.beeps.size(), 1u);
  EXPECT_EQ(Written(*com2), "abc");
}

// Ctrl+Shift+V and Shift+Insert paste the clipboard and bring the view back;
// Ctrl+Shift+C sends nothing; Ctrl+V and Ctrl+C still send their codes. With
// echo on, pasted characters show as typed ones do.
TEST_F(PasteTest, PasteKeysAndControlCodes) {
  TMainForm& f = CreateWith("CTSCTRL=0\nECHO=1\nLINES=3\n");
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  com2->Deliver("1\r\n2\r\n3\r\n4\r\n");
  f.Timer1Timer(&f);
  QApplication::clipboard()->setText(QStringLiteral("ab\ncd"));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* sent;
  } cases[] = {
      {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "ab\rcd"},
      {Qt::Key_Insert, Qt::ShiftModifier, "ab\rcd"},
      {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, ""},
      {Qt::Key_V, Qt::ControlModifier, "\x16"},
      {Qt::Key_C, Qt::ControlModifier, "\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    com2->written.clear();
    f.FView.ScrollView(1);
    QTest::keyClick(f.windowHandle(), c.key, c.modifiers);
    EXPECT_EQ(Written(*com2), c.sent);
    EXPECT_EQ(f.FView.FViewOffset, *c.sent ? 0 : 1);
    f.FView.ScrollViewTo(0);
  }
  // The echo of the two pastes: each line break a new line, so "cd" of the
  // last stands below "ab", which followed the first paste's "cd"; the two
  // control codes after it.
  const int row = f.FTextScreen.FCursor / kDefaultColumns;
  EXPECT_EQ(f.FTextScreen.FCursor % kDefaultColumns, 4);
  EXPECT_EQ(f.FTextScreen.FCells[row * kDefaultColumns], 'c');
  EXPECT_EQ(f.FTextScreen.FCells[row * kDefaultColumns + 1], 'd');
  EXPECT_EQ(f.FTextScreen.FCells[(row - 1) * kDefaultColumns + 2], 'a');
  EXPECT_EQ(f.FTextScreen.FCells[(row - 1) * kDefaultColumns + 3], 'b');
}

TEST_F(PasteTest, HundredKilobytesThroughAPseudoTerminalArriveByteForByte) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  WriteSettings("[SETTINGS]\nCOM=COM5\nCTSCTRL=0\n[PORTS]\nCOM5=" + pty.slavePath + "\n");
  TMainForm& f = Create();
  f.Timer1.stop();
  ASSERT_TRUE(f.FPort->IsOpen());
  QString text = LongText(100 * 1024);
  text += QString::fromUtf8("\r\n\u00e9\u20ac\u4e2d end");
  const std::string expected = PasteBytes(text);

  f.PasteText(text);
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    f.Timer1Timer(&f);
    pollfd p{pty.master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      char buf[4096];
      const ssize_t n = read(pty.master, buf, sizeof buf);
      if (n <= 0) break;
      received.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_FALSE(f.FSession.Pasting());
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

}  // namespace
