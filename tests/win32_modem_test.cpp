// Modem-line changes without polling: the notice that decides when the hook
// of NotifyModemChange runs, the watch thread that waits for changes (its two
// requests played by the test, since no pseudo-terminal has modem lines), and
// what a pseudo-terminal port answers.
#include <windows.h>

#include "support/pty.h"
#include "win32/comm_device.h"
#include "win32/modem_notice.h"
#include "win32/modem_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using win32::kLinesUnreadable;
using win32::ModemNotice;
using win32::ModemWatch;

TEST(ModemNotice, CallsOnceWhenTheLinesDifferFromWhatWasReported) {
  ModemNotice notice;
  int calls = 0;
  const auto hook = [&] { ++calls; };

  notice.Reported(MS_CTS_ON);
  notice.Seen(MS_CTS_ON);
  ASSERT_TRUE(notice.Arm(hook));
  EXPECT_EQ(calls, 0) << "nothing changed";
  notice.Seen(MS_CTS_ON | MS_RING_ON);
  EXPECT_EQ(calls, 0) << "the ring indicator is not watched";
  notice.Seen(MS_CTS_ON | MS_DSR_ON);
  EXPECT_EQ(calls, 1);
  notice.Seen(MS_DSR_ON);
  EXPECT_EQ(calls, 1) << "once per hook";

  ASSERT_TRUE(notice.Arm(hook));
  EXPECT_EQ(calls, 2) << "armed while the lines differ already";
  notice.Reported(MS_DSR_ON);
  ASSERT_TRUE(notice.Arm(hook));
  notice.Seen(MS_DSR_ON);
  EXPECT_EQ(calls, 2) << "the caller read them meanwhile";

  // A device going away and coming back with the same lines.
  notice.Seen(kLinesUnreadable);
  EXPECT_EQ(calls, 3);
  notice.Reported(kLinesUnreadable);
  ASSERT_TRUE(notice.Arm(hook));
  notice.Seen(MS_DSR_ON);
  EXPECT_EQ(calls, 4);

  // A hook taken back is not called.
  notice.Reported(MS_DSR_ON);
  ASSERT_TRUE(notice.Arm(hook));
  ASSERT_TRUE(notice.Arm(nullptr));
  notice.Seen(MS_RLSD_ON);
  EXPECT_EQ(calls, 4);
}

// A device that finds out it cannot watch calls the hook one last time, so
// the caller arms it again and hears the refusal.
TEST(ModemNotice, ADeviceThatCannotTellSaysSo) {
  ModemNotice notice;
  int calls = 0;
  ASSERT_TRUE(notice.Arm([&] { ++calls; }));
  notice.SetCanTell(false);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(notice.Arm([&] { ++calls; }));
  notice.Seen(MS_CTS_ON);
  EXPECT_EQ(calls, 1) << "no hook is kept";
  notice.SetCanTell(true);  // a device that can took its place
  EXPECT_TRUE(notice.Arm([&] { ++calls; }));
  EXPECT_EQ(calls, 2);
}

// The two requests of a watch, played by the test: read gives the lines set
// here, wait blocks in read() on a pipe until the test writes a byte there (a
// change) or a signal interrupts it, as TIOCMIWAIT blocks.
class PlayedLines {
 public:
  PlayedLines() { EXPECT_EQ(::pipe(pipe_), 0); }
  ~PlayedLines() {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  ModemWatch::Requests Requests() {
    ModemWatch::Requests requests;
    requests.read = [this](int* out) {
      *out = lines;
      return 0;
    };
    requests.wait = [this] {
      if (int refused = waitRefusal.load()) return refused;
      char change = 0;
      return ::read(pipe_[0], &change, 1) == 1 ? 0 : errno;
    };
    return requests;
  }

  void Change(int now) {
    lines = now;
    ASSERT_EQ(::write(pipe_[1], "c", 1), 1);
  }

  std::atomic<int> lines{0};
  std::atomic<int> waitRefusal{0};

 private:
  int pipe_[2] = {-1, -1};
};

// What a watch reported, for the test's thread to wait on.
struct Reports {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> lines;
  std::vector<int> refusals;

  void Lines(int now) {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(now);
    changed.notify_all();
  }
  void Refused(int err) {
    std::lock_guard<std::mutex> guard(lock);
    refusals.push_back(err);
    changed.notify_all();
  }
  bool WaitFor(const std::function<bool()>& cond) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), cond);
  }
};

TEST(ModemWatch, ReportsEachChangeAndStopsWhileWaiting) {
  PlayedLines played;
  played.lines = TIOCM_DSR;
  Reports reports;
  ModemWatch watch(
      played.Requests(), [&](int now) { reports.Lines(now); },
      [&](int err) { reports.Refused(err); });

  ASSERT_TRUE(reports.WaitFor([&] { return reports.lines.size() == 1; })) << "read at once";
  played.Change(TIOCM_DSR | TIOCM_CTS);
  ASSERT_TRUE(reports.WaitFor([&] { return reports.lines.size() == 2; }));
  played.Change(TIOCM_CD);
  ASSERT_TRUE(reports.WaitFor([&] { return reports.lines.size() == 3; }));
  EXPECT_EQ(reports.lines, (std::vector<int>{TIOCM_DSR, TIOCM_DSR | TIOCM_CTS, TIOCM_CD}));

  // The thread is blocked in its wait, which only a signal ends.
  const auto start = Clock::now();
  watch.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(reports.refusals.empty()) << "an interruption is no refusal";
  played.Change(0);
  EXPECT_EQ(reports.lines.size(), 3u) << "nothing after Stop";
}

TEST(ModemWatch, ADriverThatCannotWaitIsReportedOnce) {
  for (int refusal : {ENOTTY, EINVAL, EIO}) {
    SCOPED_TRACE(refusal);
    PlayedLines played;
    played.waitRefusal = refusal;
    Reports reports;
    ModemWatch watch(
        played.Requests(), [&](int now) { reports.Lines(now); },
        [&](int err) { reports.Refused(err); });
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.refusals.empty(); }));
    watch.Stop();
    EXPECT_EQ(reports.refusals, std::vector<int>{refusal});
    EXPECT_EQ(reports.lines.size(), 1u);
  }
}

// Many watches started and stopped at once, as ports opened and closed in
// turn: none keeps a thread waiting, none hangs its Stop.
TEST(ModemWatch, StopsRightAfterStarting) {
  for (int round = 0; round < 200; ++round) {
    PlayedLines played;
    ModemWatch watch(
        played.Requests(), [](int) {}, [](int) {});
    watch.Stop();
  }
}

// A pseudo-terminal has no modem lines, and none will ever change: the port
// takes the hook and never calls it, so a quiet window need not look at the
// lines itself (the device's going away reaches the arrival hook).
TEST(ModemPort, APseudoTerminalHasNoLineChangeToTell) {
  PtyPair pty;
  ASSERT_FALSE(pty.slavePath.empty());
  const std::string map = "COM3=" + pty.slavePath + std::string(1, '\0');
  SetCommPortMapA(map.c_str());
  HANDLE port =
      CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  bool called = false;
  // As the window's ticks do: read the lines, then arm, again and again.
  for (int tick = 0; tick < 3; ++tick) {
    DWORD lines = MS_CTS_ON;
    EXPECT_FALSE(GetCommModemStatus(port, &lines));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lines, 0u);
    EXPECT_TRUE(win32::NotifyCommModemChange(port, [&] { called = true; }));
  }
  EXPECT_FALSE(called);
  EXPECT_TRUE(CloseHandle(port));
  EXPECT_FALSE(win32::NotifyCommModemChange(port, [] {})) << "a closed handle";
  SetCommPortMapA(nullptr);
}

}  // namespace
