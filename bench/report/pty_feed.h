// The device side of a run: a pseudo-terminal pair whose slave the program
// under test opens as its serial device, and a loop that writes a feed into
// the master as fast as the slave's reader takes it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);

class DevicePty {
 public:
  DevicePty();  // master non-blocking; ok() tells whether it worked
  ~DevicePty();
  DevicePty(const DevicePty&) = delete;
  DevicePty& operator=(const DevicePty&) = delete;
  bool ok() const { return master >= 0 && !slave.empty(); }

  int master = -1;
  std::string slave;
};

struct FeedHooks {
  // Bytes that came back on a watched descriptor (the master: what the program
  // wrote to its device).
  std::function<void(int fd, const char* bytes, std::size_t n)> onOutput;
  // Called every round of the loop (at least every millisecond).
  std::function<void(Clock::time_point now)> onRound;
  // True when the run is complete; asked once everything was written.
  std::function<bool()> done;
};

// Writes total bytes of source (repeated as needed) into master, watches master
// and the other descriptors for output, until done() or the time-out. Returns
// the time of the first write and of completion; false on time-out.
bool Feed(int master, const std::vector<std::uint8_t>& source, std::size_t total,
          const std::vector<int>& alsoWatch, const FeedHooks& hooks, Clock::duration timeout,
          Clock::time_point* started, Clock::time_point* finished);

// Size of an open file, -1 on error.
long long FileSize(int fd);

// The whole file, or an empty vector.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// True when file holds exactly source repeated up to total bytes.
bool HoldsFeed(const std::string& path, const std::vector<std::uint8_t>& source, std::size_t total);
