// The tick's pace: asleep while nothing moves, every 50 ms while anything
// does, woken by bytes, by a modem-line change and by the start of a send.
#include "support/form_fixture.h"
#include "support/paint_counter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <chrono>
#include <functional>
#include <string>

namespace {

using std::chrono::milliseconds;

class TickPaceTest : public FormFixture {
 protected:
  // A shown window whose port is open and whose timer runs.
  TMainForm& CreateShown() {
    TMainForm& f = Create();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(f.Timer1.isActive());
    return f;
  }

  // A file of the given bytes in the test's directory.
  QByteArray WriteFile(const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName().toLocal8Bit();
  }

  // The text of the row the cursor stands on.
  static std::string CursorRow(const TMainForm& f) {
    std::string text;
    const int row = f.FTextScreen.FCursor / kDefaultColumns;
    for (int col = 0; col < kDefaultColumns; ++col)
      text += static_cast<char>(f.FTextScreen.FCells[row * kDefaultColumns + col] & 0xFF);
    return text;
  }
};

// What a tick leaves behind decides whether Timer1 sleeps after it; a
// sleeping Timer1 is still on, so the port still counts as polled.
TEST_F(TickPaceTest, TimerSleepsOnlyWhenNothingMoves) {
  const struct {
    const char* what;
    std::function<void(TMainForm&)> before;
    bool asleep;
  } cases[] = {
      {"nothing queued, nothing under way", [](TMainForm&) {}, true},
      {"a capture open",
       [this](TMainForm& f) {
         f.FSession.OpenCaptureFile(dir.filePath("capture.bin").toLocal8Bit().constData());
         ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
       },
       true},
      {"bytes received by the tick", [this](TMainForm&) { com2->Deliver("abc"); }, false},
      {"a file being sent, held by CTS",
       [this](TMainForm& f) {
         f.FSession.OpenSendFile(WriteFile("send.bin", "firmware").constData());
         ASSERT_EQ(f.FSession.FOutputOwner, ooSendFile);
       },
       false},
      {"a paste held by CTS",
       [](TMainForm& f) {
         f.PasteText(QStringLiteral("pasted line"));
         ASSERT_TRUE(f.FSession.Pasting());
       },
       false},
      {"a break held, to be ended by a tick",
       [](TMainForm& f) {
         f.LineMenu->SendBreak1Click();
         ASSERT_TRUE(f.FSession.FBreakOn);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm& f = Recreate();
    c.before(f);
    f.Timer1Timer(&f);
    EXPECT_TRUE(f.Timer1.isActive());
    EXPECT_EQ(f.Timer1.Asleep(), c.asleep);
    EXPECT_EQ(f.Timer1.interval(), 50);
    // A device that tells of line changes needs no look while it sleeps.
    if (c.asleep) {
      EXPECT_EQ(f.Timer1.PollInterval(), milliseconds(0));
    }
  }
}

// A device that cannot tell of line changes is looked at once a second while
// the tick sleeps, so that the lamps still follow.
TEST_F(TickPaceTest, DeviceThatCannotTellOfLineChangesIsPolledOnceASecond) {
  TMainForm& f = Create();
  com2->CannotWatchModemLines();
  f.Timer1Timer(&f);
  ASSERT_TRUE(f.Timer1.Asleep());
  EXPECT_EQ(f.Timer1.PollInterval(), milliseconds(1000));
}

// Bytes on a quiet line wake the sleeping tick, are drawn at once, and the
// tick sleeps again once a tick finds nothing more.
TEST_F(TickPaceTest, BytesWakeTheSleepingTickAndAreDrawn) {
  TMainForm& f = CreateShown();
  f.Timer1Timer(&f);
  ASSERT_TRUE(f.Timer1.Asleep());

  com2->Deliver("woken up");
  ASSERT_TRUE(QTest::qWaitFor([&] { return com2->input.empty(); }, 10000));
  EXPECT_NE(CursorRow(f).find("woken up"), std::string::npos);
  EXPECT_FALSE(f.Timer1.Asleep()) << "the tick that took bytes keeps the 50 ms pace";

  f.Timer1Timer(&f);
  EXPECT_TRUE(f.Timer1.Asleep());
}

// Starting a send while the tick sleeps brings a tick at once, which sends
// the file, and the 50 ms pace until the send ends; then it sleeps again.
TEST_F(TickPaceTest, SendStartedWhileAsleepRunsTheTickUntilItEnds) {
  TMainForm& f = CreateShown();
  com2->modemStatus = MS_CTS_ON;
  f.Timer1Timer(&f);
  ASSERT_TRUE(f.Timer1.Asleep());

  f.FSession.OpenSendFile(WriteFile("send.bin", "firmware").constData());
  EXPECT_FALSE(f.Timer1.Asleep());
  EXPECT_TRUE(f.NextTick.isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.FSendFile == INVALID_HANDLE_VALUE; }, 10000));
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "firmware");

  f.Timer1Timer(&f);
  EXPECT_TRUE(f.Timer1.Asleep());
}

// A change of DSR, CTS or DCD reported by the device wakes the sleeping tick,
// which lights the lamps; the tick then sleeps again.
TEST_F(TickPaceTest, ModemLineChangeWhileAsleepReachesTheLamps) {
  TMainForm& f = CreateShown();
  f.Timer1Timer(&f);
  ASSERT_TRUE(f.Timer1.Asleep());
  ASSERT_EQ(f.FLastCTS + f.FLastDSR + f.FLastDCD, 0);
  PaintCounter barPaints(f.StatusBar);

  com2->ChangeModemLines(MS_CTS_ON | MS_RLSD_ON);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.FLastCTS == 1 && f.FLastDCD == 1; }, 10000));
  EXPECT_EQ(f.FLastDSR, 0);
  EXPECT_GT(barPaints.count, 0);
  EXPECT_TRUE(f.Timer1.Asleep());
}

}  // namespace
