// The poll tick: guard, receive drain in buffer-sized blocks, one repaint,
// capture, send step and the modem-line check, on a scripted port.
#include "support/form_fixture.h"
#include "support/paint_counter.h"
#include "testing/stepping_clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
  return f.readAll();
}

// The low bytes of one screen row.
std::string RowText(const TMainForm& form, int row) {
  std::string text;
  for (int col = 0; col < kDefaultColumns; ++col)
    text += static_cast<char>(form.FTextScreen.FCells[row * kDefaultColumns + col] & 0xFF);
  return text;
}

class PollTickTest : public FormFixture {
 protected:
  // A shown window whose timer is stopped, so that only the test ticks.
  TMainForm& CreateShown() {
    TMainForm& f = Create();
    f.Timer1.stop();
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.Timer1.stop();
    QCoreApplication::processEvents();
    return f;
  }

  QString capturePath() const { return dir.filePath("capture.bin"); }
};

TEST_F(PollTickTest, EmptyQueueDrawsAndCapturesNothingButSendsAndChecksLines) {
  TMainForm& f = CreateShown();
  ASSERT_TRUE(f.FPort->IsOpen());
  f.FSession.OpenCaptureFile(capturePath().toLocal8Bit().constData());
  ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);

  const std::string payload = "firmware";
  const QString sendPath = dir.filePath("send.bin");
  {
    QFile s(sendPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(payload.data(), static_cast<qint64>(payload.size()));
  }
  f.FSession.OpenSendFile(sendPath.toLocal8Bit().constData());
  ASSERT_NE(f.FSendFile, INVALID_HANDLE_VALUE);
  com2->modemStatus = MS_CTS_ON;  // the send step waits for CTS otherwise

  PaintCounter paints(f.ClientArea);
  const int readsBefore = com2->readCalls;
  const int modemBefore = com2->modemStatusCalls;
  const std::vector<std::uint16_t> cellsBefore = f.FTextScreen.FCells;

  f.Timer1Timer(&f);

  EXPECT_EQ(f.FInTick, 0);
  EXPECT_EQ(com2->readCalls, readsBefore);
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(f.FTextScreen.FCells, cellsBefore);
  EXPECT_EQ(ReadAll(capturePath()).size(), 0);
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), payload);
  EXPECT_GT(com2->modemStatusCalls, modemBefore);
}

TEST_F(PollTickTest, TickStartedDuringATickReturnsAtOnce) {
  TMainForm& f = CreateShown();
  com2->Deliver("abc");
  com2->modemStatus = MS_DSR_ON;
  PaintCounter paints(f.ClientArea);
  const int statusBefore = com2->statusCalls;
  const int modemBefore = com2->modemStatusCalls;

  f.FInTick = 1;
  f.Timer1Timer(&f);

  EXPECT_EQ(f.FInTick, 1);
  EXPECT_EQ(com2->input.size(), 3u);
  EXPECT_EQ(com2->statusCalls, statusBefore);
  EXPECT_EQ(com2->modemStatusCalls, modemBefore);
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(f.FTextScreen.FCells[0], kBlankCell);
  EXPECT_EQ(f.FTextScreen.FCursor, 0);
}

// A driver queue far larger than the receive buffer is drained within one
// tick that has the time: every byte read once, drawn, captured in order, one
// repaint.
TEST_F(PollTickTest, QueueLargerThanTheBufferIsDrainedInOneTickInBlocks) {
  testing_seams::SteppingClock stopped;
  TMainForm& f = CreateShown();
  f.FSession.OpenCaptureFile(capturePath().toLocal8Bit().constData());
  ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);

  std::string stream;
  int lines = 0;
  while (stream.size() < 100000) {
    char line[16];
    std::snprintf(line, sizeof line, "L%09d\r\n", lines++);
    stream += line;
  }
  ASSERT_GT(stream.size(), 2u * kReceiveBufferSize);
  com2->Deliver(stream);
  PaintCounter paints(f.ClientArea);
  const int readsBefore = com2->readCalls;

  f.Timer1Timer(&f);

  EXPECT_EQ(f.FInTick, 0);
  EXPECT_TRUE(com2->input.empty());
  EXPECT_EQ(com2->readCalls - readsBefore, static_cast<int>(stream.size()));
  EXPECT_EQ(paints.count, 1);
  EXPECT_TRUE(ReadAll(capturePath()) == QByteArray::fromStdString(stream));

  // The buffer holds the last block, stored from index 0.
  const size_t lastBlock = stream.size() % kReceiveBufferSize;
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(f.FReceiveBuffer.get()), lastBlock) ==
              stream.substr(stream.size() - lastBlock));

  // The last line received is on the screen.
  char last[16];
  std::snprintf(last, sizeof last, "L%09d", lines - 1);
  bool shown = false;
  for (int row = 0; row < f.FLines; ++row) shown |= RowText(f, row).find(last) != std::string::npos;
  EXPECT_TRUE(shown) << last;
}

// A flood is taken in ticks of bounded time: a tick whose time is up leaves
// the rest queued, paints what it took, still sends and checks the lines, and
// the next tick follows by itself until the queue is empty; nothing is lost or
// reordered on the screen or in the capture file.
TEST_F(PollTickTest, FloodIsTakenInTicksOfBoundedTimeThatFollowAtOnce) {
  testing_seams::SteppingClock clock(10);  // every look at the clock: 10 ms later
  TMainForm& f = CreateShown();
  f.FSession.OpenCaptureFile(capturePath().toLocal8Bit().constData());
  ASSERT_NE(f.FCaptureFile, INVALID_HANDLE_VALUE);
  const QString sendPath = dir.filePath("send.bin");
  {
    QFile s(sendPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("firmware");
  }
  f.FSession.OpenSendFile(sendPath.toLocal8Bit().constData());
  com2->modemStatus = MS_CTS_ON;

  std::string stream;
  for (int line = 0; stream.size() < 6u * kReceiveBufferSize; ++line) {
    char text[16];
    std::snprintf(text, sizeof text, "F%09d\r\n", line);
    stream += text;
  }
  com2->Deliver(stream);
  PaintCounter paints(f.ClientArea);
  const int modemBefore = com2->modemStatusCalls;

  f.Timer1Timer(&f);

  const size_t taken = stream.size() - com2->input.size();
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, stream.size());
  EXPECT_EQ(f.FInTick, 0);
  EXPECT_EQ(paints.count, 1);
  EXPECT_TRUE(ReadAll(capturePath()) == QByteArray::fromStdString(stream.substr(0, taken)));
  EXPECT_EQ(std::string(com2->written.begin(), com2->written.end()), "firmware");
  EXPECT_GT(com2->modemStatusCalls, modemBefore);
  EXPECT_TRUE(f.NextTick.isActive());
  EXPECT_EQ(f.NextTick.interval(), 0) << "bytes are left over: the next tick comes at once";

  // Timer1 runs (too slowly to matter here); the ticks that follow at once
  // take the rest.
  f.Timer1.start(std::chrono::hours(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return com2->input.empty() && !f.NextTick.isActive(); }));
  f.Timer1.stop();
  EXPECT_GT(paints.count, 1);
  EXPECT_TRUE(ReadAll(capturePath()) == QByteArray::fromStdString(stream));
  EXPECT_NE(RowText(f, f.FTextScreen.FCursor / kDefaultColumns - 1)
                .find(stream.substr(stream.size() - 12, 10)),
            std::string::npos);
}

// A tick that emptied the queue is followed within a few milliseconds when
// it took a whole receive buffer's worth (a flood: more is on its way, and a
// tick at once would find little of it), else the next comes with Timer1.
TEST_F(PollTickTest, TickThatTookAWholeBufferIsFollowedSoon) {
  testing_seams::SteppingClock stopped;
  TMainForm& f = CreateShown();
  for (const int size : {kReceiveBufferSize - 1, kReceiveBufferSize, kReceiveBufferSize + 1}) {
    SCOPED_TRACE(size);
    f.NextTick.stop();
    com2->Deliver(std::string(static_cast<size_t>(size), 'x'));
    f.Timer1Timer(&f);
    EXPECT_TRUE(com2->input.empty());
    ASSERT_EQ(f.NextTick.isActive(), size >= kReceiveBufferSize);
    if (!f.NextTick.isActive()) continue;
    EXPECT_GT(f.NextTick.interval(), 0);
    EXPECT_LE(f.NextTick.interval(), 5);
  }
}

// Bytes that reach a quiet port bring the next tick a moment later instead of
// with Timer1; after a tick that received bytes, they wait for Timer1 as
// before, so a steady trickle adds no ticks.
TEST_F(PollTickTest, BytesOnAQuietLineBringTheNextTick) {
  TMainForm& f = CreateShown();
  const struct {
    const char* what;
    std::string before;  // what the tick before the bytes found
    bool followed;
  } cases[] = {{"after a tick that found nothing", "", true},
               {"after a tick that received bytes", "abc", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.Timer1.start(std::chrono::hours(1));  // runs, but never falls due here
    f.NextTick.stop();
    com2->Deliver(c.before);
    f.Timer1Timer(&f);
    ASSERT_TRUE(com2->input.empty());

    com2->Deliver("quiet line");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.NextTick.isActive(), c.followed);
    if (c.followed) {
      EXPECT_GT(f.NextTick.interval(), 0);
      EXPECT_LE(f.NextTick.interval(), 5);
      ASSERT_TRUE(QTest::qWaitFor([&] { return com2->input.empty(); }, 10000));
      EXPECT_NE(RowText(f, f.FTextScreen.FCursor / kDefaultColumns).find("quiet line"),
                std::string::npos);
    }
    f.Timer1.stop();
    f.NextTick.stop();
    com2->input.clear();
  }
}

// A change of the input lines repaints the status bar once; the following
// tick finds the drawn state current and repaints nothing.
TEST_F(PollTickTest, InputLineChangeRepaintsTheBarOnce) {
  struct Case {
    const char* name;
    DWORD lines;
    int dsr, cts, dcd;
  };
  const Case cases[] = {
      {"CTS rises", MS_CTS_ON, 0, 1, 0},
      {"DSR and DCD rise together", MS_DSR_ON | MS_RLSD_ON, 1, 0, 1},
  };
  TMainForm& f = CreateShown();
  PaintCounter barPaints(f.StatusBar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com2->modemStatus = 0;
    f.Timer1Timer(&f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.FLastDSR + f.FLastCTS + f.FLastDCD == 0; }, 10000));
    QCoreApplication::processEvents();
    const int base = barPaints.count;

    com2->modemStatus = c.lines;
    f.Timer1Timer(&f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return barPaints.count > base; }, 10000));
    EXPECT_EQ(f.FLastDSR, c.dsr);
    EXPECT_EQ(f.FLastCTS, c.cts);
    EXPECT_EQ(f.FLastDCD, c.dcd);

    f.Timer1Timer(&f);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(barPaints.count, base + 1);
  }
}

}  // namespace
