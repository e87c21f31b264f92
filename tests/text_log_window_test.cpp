// The text log in the window: started from the Transfer menu (an existing
// file appended to or replaced as chosen) or by TEXTLOG= at start, fed the
// received blocks with the local time they came, stopped from the same item.
#include "support/form_fixture.h"
#include "win32/local_time.h"

#include <QAction>

#include <string>

namespace {

class TextLogWindowTest : public FormFixture {
 protected:
  // The source reads now through this at each call, so a test steps the clock just by changing the
  // field.
  void SetUp() override {
    FormFixture::SetUp();
    win32::SetLocalTimeSource([this] { return now; });
  }
  // The source holds a pointer to this fixture and must be gone before the fixture is destroyed.
  void TearDown() override {
    FormFixture::TearDown();
    win32::SetLocalTimeSource(nullptr);
  }
  // Calls the tick directly instead of waiting for the timer, so the block is handled before this
  // returns. Set now beforehand.
  void DeliverAndTick(TMainForm& f, const std::string& bytes) {
    com2->Deliver(bytes);
    f.Timer1Timer(&f.Timer1);
  }
  std::string Read(const QString& name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
  }
  void Put(const QString& name, const std::string& text) const {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  // Day of the week third again: the 16th, 17:18:08.123.
  SYSTEMTIME now{2026, 12, 3, 16, 17, 18, 8, 123};
};

TEST_F(TextLogWindowTest, TheMenuItemLogsReceivedLinesWithTheTimeOfTheirFirstByte) {
  WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
  TMainForm& f = Create();
  // The answer must be queued before the trigger, which asks for the file name.
  dialogs.Confirm(QFile::encodeName(dir.filePath("log.txt")).toStdString());
  f.TextLogItem->TextLog1->trigger();
  EXPECT_EQ(f.TextLogItem->TextLog1->text(), "Stop text log");
  EXPECT_TRUE(dialogs.existingAsked.empty()) << "asked for a new file";

  // "ver" opens the second line at second 8, so "version 2" keeps that time though its rest comes
  // at second 9. "ok" starts at 9 and is still open when the menu item stops the log, which ends
  // it.
  DeliverAndTick(f, "boot\r\nver");
  now.wSecond = 9;
  DeliverAndTick(f, "sion 2\r\n\x1b[1mok");
  f.TextLogItem->TextLog1->trigger();
  EXPECT_EQ(f.TextLogItem->TextLog1->text(), "Text log...");
  EXPECT_EQ(Read("log.txt"),
            "[2026-12-16 17:18:08.123] boot\n"
            "[2026-12-16 17:18:08.123] version 2\n"
            "[2026-12-16 17:18:09.123] ok\n");
  // The low byte of a cell is its character; the first is the "b" of "boot".
  EXPECT_EQ(f.FTextScreen.FCells[0] & 0xFF, 'b') << "the screen no longer gets the bytes";
}

TEST_F(TextLogWindowTest, AnExistingFileIsAppendedToOrReplacedAsChosen) {
  const struct {
    TExistingFile choice;
    std::string after;
    bool running;
  } cases[] = {
      {efAppend, "old\n[2026-12-16 17:18:08.123] new\n", true},
      {efReplace, "[2026-12-16 17:18:08.123] new\n", true},
      {efCancel, "old\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    WriteSettings("[SETTINGS]\nCTSCTRL=0\n");
    TMainForm& f = Recreate();
    Put("log.txt", "old\n");
    dialogs.Confirm(QFile::encodeName(dir.filePath("log.txt")).toStdString());
    // Queued before the trigger too, since the file exists and the choice is asked for there.
    dialogs.existingFiles.push_back(c.choice);
    f.TextLogItem->TextLog1->trigger();
    EXPECT_EQ(f.FSession.FTextLog.Running(), c.running);
    // Delivered in the efCancel case as well, to show that nothing reaches the file when no log
    // runs.
    DeliverAndTick(f, "new\n");
    CloseForm();
    EXPECT_EQ(Read("log.txt"), c.after);
  }
}

TEST_F(TextLogWindowTest, TextlogStartsTheLogBesideTheSettingsFileAtStart) {
  // No dialog answer is queued: the setting alone starts the log, and the existing "before" line
  // is kept, so it appends.
  WriteSettings("[SETTINGS]\nCTSCTRL=0\nTEXTLOG=session.log\n");
  Put("session.log", "before\n");
  TMainForm& f = Create();
  EXPECT_EQ(f.TextLogItem->TextLog1->text(), "Stop text log");
  DeliverAndTick(f, "line");
  CloseForm();  // the open line is written at close
  EXPECT_EQ(Read("session.log"), "before\n[2026-12-16 17:18:08.123] line\n");
}

}  // namespace
