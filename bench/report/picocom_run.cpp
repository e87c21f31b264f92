/*
 * Measures picocom receiving a feed: it is started on its own terminal, reads the device's slave
 * side and logs to a temporary file, while Feed writes the bytes to the master. The run counts as
 * complete once the log has reached the feed's size; its content is compared afterwards. Once
 * picocom has been forked, success and failure share the same shutdown at the end.
 */
#include "picocom_run.h"

#include "process_stats.h"
#include "pty_feed.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

PicocomFigures RunPicocom(const std::vector<std::uint8_t>& feed) {
  PicocomFigures figures;
  DevicePty device;
  char logTemplate[] = "/tmp/brakmo-picocom-XXXXXX";
  const int logFd = mkstemp(logTemplate);
  if (!device.ok() || logFd < 0) {
    figures.error = "no pseudo-terminal or log file";
    return figures;
  }
  const std::string log = logTemplate;

  int screen = -1;  // picocom's terminal, as a terminal window holds it
  const pid_t pid = forkpty(&screen, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // With flow control off ("-f n"), XON and XOFF bytes in the feed pass as data.
    execlp("picocom", "picocom", "-b", "115200", "-f", "n", "--logfile", log.c_str(),
           device.slave.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    figures.error = "forkpty failed";
    close(logFd);
    return figures;
  }
  // Non-blocking, so that the drain loop at the end stops when nothing is left to read instead of
  // hanging.
  fcntl(screen, F_SETFL, fcntl(screen, F_GETFL) | O_NONBLOCK);

  // Ready once it says so; only then is the line in raw mode.
  std::string said;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (said.find("Terminal ready") == std::string::npos && Clock::now() < deadline) {
    pollfd p{screen, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(screen, buffer, sizeof buffer);
    // A child that has exited, for instance because exec failed, ends the wait here rather than at
    // the deadline.
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  if (said.find("Terminal ready") == std::string::npos) {
    figures.error = "picocom did not start (is it installed?): " + said;
  } else {
    FeedHooks hooks;
    hooks.onOutput = [](int, const char*, std::size_t) {};
    const long long size = static_cast<long long>(feed.size());
    hooks.done = [&] { return FileSize(logFd) >= size; };
    // Taken after startup, so that only the CPU time spent on the feed is counted.
    const double cpu0 = CpuSeconds(pid);
    Clock::time_point started, finished;
    if (Feed(device.master, feed, feed.size(), {screen}, hooks, std::chrono::seconds(120), &started,
             &finished)) {
      figures.cpuSeconds = CpuSeconds(pid) - cpu0;
      figures.wallSeconds = Seconds(finished - started);
      figures.identical = HoldsFeed(log, feed, feed.size());
    } else {
      figures.error = "picocom's log did not complete";
    }
  }
  kill(pid, SIGTERM);
  // picocom drains its terminal output before it ends.
  for (int i = 0; i < 2000 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
    char buffer[65536];
    while (read(screen, buffer, sizeof buffer) > 0) {
    }
    usleep(1000);
  }
  // Returns 0 only if picocom outlived the loop's 2000 rounds of at least 1 ms; if the loop
  // already reaped it, this gives -1 and no signal is sent.
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(screen);
  close(logFd);
  std::remove(log.c_str());
  return figures;
}
