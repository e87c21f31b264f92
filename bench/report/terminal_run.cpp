/*
 * Measures the real terminal in two stages over one capture file: first the feed alone, for
 * processor time, read sizes and exact content, then a longer flood with keys typed into it, for
 * latency and memory. Feed drives both, and its hooks decide from the file's size when a stage is
 * over. The stages depend on their order, since the flood's target size and its final comparison
 * count on the feed lying in front of it.
 */
#include "terminal_run.h"

#include "process_stats.h"
#include "pty_feed.h"
#include "terminal_child.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The longest tick and event since the last ask, in ms.
bool AskLongest(TerminalChild& child, double* tickMs, double* eventMs) {
  // Asking also resets the child's figures, so the larger of old and new is kept here. A reply of
  // "2300 4100" gives 2.3 and 4.1 ms, but an earlier tick of 3.0 stays.
  child.Send('s');
  long long tick = 0, event = 0;
  if (std::sscanf(child.Line(std::chrono::seconds(10)).c_str(), "%lld %lld", &tick, &event) != 2)
    return false;
  *tickMs = std::max(*tickMs, tick / 1000.0);
  *eventMs = std::max(*eventMs, event / 1000.0);
  return true;
}

}  // namespace

TerminalFigures RunTerminal(const std::string& self, const std::vector<std::uint8_t>& feed,
                            std::size_t floodBytes,
                            const std::function<std::string(const std::string&)>& portFor,
                            const std::string& settingsLines) {
  TerminalFigures figures;
  DevicePty device;
  const TerminalFolder folder;
  if (!device.ok() || folder.path.empty()) {
    figures.error = "no pseudo-terminal or temporary folder";
    return figures;
  }
  const std::string& capture = folder.capture;
  // With a bridge, the terminal is given the bridge's address, while the report still writes into
  // the same master.
  const std::string port = portFor ? portFor(device.slave) : device.slave;
  if (port.empty()) {
    figures.error = "no bridge in front of the pseudo-terminal";
    return figures;
  }
  folder.MapCom2(port, settingsLines);

  {
    // The inner block ends the child before the folder is removed and the pseudo-terminal goes.
    TerminalChild child(self, folder.path, capture);
    const std::string hello = child.Line(std::chrono::seconds(60));
    if (child.pid <= 0 || hello != "ready") {
      figures.error = "the terminal did not start: " + hello + folder.Log();
      return figures;
    }
    // The child says "ready" only with its capture open, so the file exists by now. This one
    // descriptor serves all size checks.
    const int captureFd = open(capture.c_str(), O_RDONLY | O_CLOEXEC);

    double unused = 0;
    AskLongest(child, &unused, &unused);  // start-up is no tick of interest

    // The feed, as fast as the terminal takes it.
    const long long feedSize = static_cast<long long>(feed.size());
    FeedHooks hooks;
    hooks.done = [&] { return FileSize(captureFd) >= feedSize; };
    // Both baselines are taken after start-up and before the first byte, so the differences cover
    // the feed alone.
    const double cpu0 = CpuSeconds(child.pid);
    const std::map<pid_t, ThreadReads> reads0 = ReadsByThread(child.pid);
    Clock::time_point started, finished;
    if (!Feed(device.master, feed, feed.size(), {}, hooks, std::chrono::seconds(120), &started,
              &finished)) {
      figures.error = "the capture did not complete";
      close(captureFd);
      return figures;
    }
    figures.cpuSeconds = CpuSeconds(child.pid) - cpu0;
    figures.wallSeconds = Seconds(finished - started);
    // The reader thread is the one that read the feed.
    ThreadReads reader;
    for (const auto& [tid, now] : ReadsByThread(child.pid)) {
      const auto before = reads0.find(tid);
      // A thread that was not there before the feed has no baseline and is left out. Among the
      // others the largest growth in bytes wins: 1000000 bytes in 250 calls make 4000 per call.
      if (before == reads0.end()) continue;
      const ThreadReads delta{now.calls - before->second.calls, now.bytes - before->second.bytes};
      if (delta.bytes > reader.bytes) reader = delta;
    }
    figures.bytesPerReadCall =
        reader.calls > 0 ? static_cast<double>(reader.bytes) / reader.calls : 0;
    // Compared before the flood is appended, while the file should hold the feed once and nothing
    // more.
    figures.identical = HoldsFeed(capture, feed, feed.size());
    AskLongest(child, &figures.longestTickMs, &figures.longestEventMs);

    // The flood: keys typed one after another while it runs, resident memory
    // watched. A key counts once the window handled it and its byte reached
    // the device; the next follows after a random pause, so that keys come at
    // every point of a tick.
    const long long total = feedSize + static_cast<long long>(floodBytes);
    Clock::time_point keySent{};
    Clock::time_point keyHandled{};
    // One key is under way at a time. keyOut is set from sending until both signs have come, so a
    // reply can belong only to that key.
    bool keyOut = false, keyReached = false;
    Clock::time_point nextKey = Clock::now();
    std::string childSaid;
    // A fixed seed, so the pauses follow the same sequence in each run.
    std::minstd_rand pause(7);
    long rssAtFifth = -1;
    auto keyDone = [&] {
      // The byte at the device and the child's line come over different descriptors in either
      // order, so this is asked after each output. The latency ends at the child's own time, not
      // at the byte's arrival.
      if (!keyOut || !keyReached || keyHandled == Clock::time_point{}) return;
      figures.keyLatencyMs.push_back(
          std::chrono::duration<double, std::milli>(keyHandled - keySent).count());
      keyOut = false;
      // The remainder is 0 to 69, so the next key follows after 10 to 79 ms.
      nextKey = Clock::now() + std::chrono::milliseconds(10 + pause() % 70);
    };
    hooks.onRound = [&](Clock::time_point now) {
      if (!keyOut && now >= nextKey) {
        keySent = Clock::now();
        child.Send('k');
        keyOut = true;
        keyReached = false;
        keyHandled = {};
      }
      // Taken once, when a fifth of the flood is in the file, so that growth at its beginning is
      // not counted.
      if (rssAtFifth < 0 &&
          FileSize(captureFd) >= feedSize + static_cast<long long>(floodBytes / 5))
        rssAtFifth = StatusKiB(child.pid, "VmRSS");
    };
    hooks.onOutput = [&](int fd, const char* bytes, std::size_t n) {
      if (fd == device.master) {
        keyReached = keyReached || std::memchr(bytes, 'k', n) != nullptr;
      } else {
        childSaid.append(bytes, n);
        // A read may bring several lines or part of one; whole lines are used up and the rest
        // waits for more bytes.
        for (std::size_t end; (end = childSaid.find('\n')) != std::string::npos;) {
          long long ticks = 0;
          if (std::sscanf(childSaid.c_str(), "k %lld", &ticks) == 1)
            keyHandled = Clock::time_point(Clock::duration(ticks));
          // The child's tick count can be compared with keySent because both processes read the
          // same steady clock of the machine.
          childSaid.erase(0, end + 1);
        }
      }
      keyDone();
    };
    hooks.done = [&] { return FileSize(captureFd) >= total; };
    if (!Feed(device.master, feed, floodBytes, {child.fromChild}, hooks, std::chrono::seconds(300),
              &started, &finished)) {
      // No return here: the figures below are still filled in, beside the error.
      figures.error = "the flood's capture did not complete";
    }
    const long rssAtEnd = StatusKiB(child.pid, "VmRSS");
    figures.rssGrowthKiB = rssAtFifth >= 0 ? rssAtEnd - rssAtFifth : 0;
    // VmHWM is the kernel's peak of resident memory over the child's whole life, so it includes
    // start-up and the feed.
    figures.peakRssKiB = StatusKiB(child.pid, "VmHWM");
    AskLongest(child, &figures.longestTickMs, &figures.longestEventMs);
    close(captureFd);

    const std::vector<std::uint8_t> got = ReadWholeFile(capture);
    figures.floodIdentical = got.size() == static_cast<std::size_t>(total);
    // Feed and flood both start at the feed's first byte, so the file is the feed repeated. With
    // 1000 bytes of feed and 2500 in all, the pieces start at 0, 1000 and 2000, the last being 500
    // long.
    for (std::size_t at = 0; figures.floodIdentical && at < got.size(); at += feed.size()) {
      const std::size_t n = std::min(feed.size(), got.size() - at);
      figures.floodIdentical = std::equal(feed.begin(), feed.begin() + n, got.begin() + at);
    }
  }
  return figures;
}
