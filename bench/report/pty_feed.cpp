/*
 * Provides the pseudo-terminal that stands in for a serial device and the loop that pushes a feed
 * through it. Feed does everything on one thread: each round it checks for completion, polls,
 * writes what the master accepts and reads whatever output is waiting. The file helpers then tell
 * whether a receiver's log has grown to full size and holds the same bytes.
 */
#include "pty_feed.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

DevicePty::DevicePty() {
  // Non-blocking lets Feed's write loop stop when the pty is full; close-on-exec keeps the master
  // out of programs started later.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return;
  char name[128] = {};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
    return;
  slave = name;
}

DevicePty::~DevicePty() {
  if (master >= 0) close(master);
}

// Source is repeated until total bytes are written, so it must not be empty unless total is 0.
// hooks.done must be set; it is first asked once everything is written.
bool Feed(int master, const std::vector<std::uint8_t>& source, std::size_t total,
          const std::vector<int>& alsoWatch, const FeedHooks& hooks, Clock::duration timeout,
          Clock::time_point* started, Clock::time_point* finished) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::size_t written = 0;
  bool first = true;
  std::vector<pollfd> fds;
  char buffer[65536];
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (written == total && hooks.done()) {
      *finished = now;
      return true;
    }
    if (now > deadline) return false;
    if (hooks.onRound) hooks.onRound(now);

    fds.clear();
    // POLLOUT is dropped after the last byte, as a writable master would make poll return at once
    // every round.
    fds.push_back({master, static_cast<short>(POLLIN | (written < total ? POLLOUT : 0)), 0});
    for (int fd : alsoWatch) fds.push_back({fd, POLLIN, 0});
    // The 1 ms limit keeps hooks.done checked even when no descriptor has an event.
    if (poll(fds.data(), fds.size(), 1) < 0 && errno != EINTR) return false;

    if (fds[0].revents & POLLOUT) {
      while (written < total) {
        const std::size_t at = written % source.size();
        // With a source of 100000 bytes, full writes go 65536, 34464, then start again at offset
        // 0.
        const std::size_t n = std::min({source.size() - at, total - written, std::size_t{65536}});
        // Taken again before each attempt until one succeeds, so the first successful write is
        // inside the measured time.
        if (first) *started = Clock::now();
        const ssize_t put = write(master, source.data() + at, n);
        if (put <= 0) break;
        first = false;
        written += static_cast<std::size_t>(put);
      }
    }
    for (const pollfd& p : fds) {
      if ((p.revents & POLLIN) == 0) continue;
      const ssize_t got = read(p.fd, buffer, sizeof buffer);
      if (got > 0 && hooks.onOutput) hooks.onOutput(p.fd, buffer, static_cast<std::size_t>(got));
    }
  }
}

long long FileSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool HoldsFeed(const std::string& path, const std::vector<std::uint8_t>& source,
               std::size_t total) {
  const std::vector<std::uint8_t> got = ReadWholeFile(path);
  if (got.size() != total) return false;
  // For a source of 4 bytes and a total of 10, this compares 4, 4 and 2 bytes; the size check
  // above keeps each within got.
  for (std::size_t at = 0; at < total; at += source.size()) {
    const std::size_t n = std::min(source.size(), total - at);
    if (std::memcmp(got.data() + at, source.data(), n) != 0) return false;
  }
  return true;
}
