/*
 * Runs the same flood through the program twice, each time in a fresh child on a fresh
 * pseudo-terminal, and gathers the figures of both. FloodRun brings either run to the same point:
 * child spawned, the script's "go" seen, feed and end line written. RunScriptFlood then waits for
 * the script's answer in the first run and for the capture file's size in the second. Reap has to
 * close each run, since the processor time is read as the child is collected.
 */
#include "script_run.h"

#include "pty_feed.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kEndLine[] = "\r\nEND OF FLOOD 42\r\n";
// Each wait gets this limit for itself, so a whole run may last several times as long.
constexpr auto kTimeout = std::chrono::seconds(120);

struct Child {
  pid_t pid = -1;
  double cpuSeconds = 0;
};

// Reads the master until text came (or the time-out); the time it came.
bool WaitFor(int master, const std::string& text, Clock::time_point* when) {
  // Kept across reads, because "go\r" may arrive as "g" and then "o\r". Whatever was read behind
  // the text is dropped on return.
  std::string got;
  const Clock::time_point end = Clock::now() + kTimeout;
  while (Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
    if (got.find(text) != std::string::npos) {
      *when = Clock::now();
      return true;
    }
  }
  return false;
}

bool Spawn(const std::vector<std::string>& args, Child* child) {
  // The pointers lead into the strings of args, which must stay untouched until posix_spawn has
  // returned.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return posix_spawn(&child->pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

// Waits for the child's end (SIGTERM first when stop) and reads its time.
void Reap(Child* child, bool stop) {
  if (child->pid < 0) return;
  if (stop) kill(child->pid, SIGTERM);
  int status = 0;
  rusage usage{};
  // wait4 blocks until the child has ended and fills in its usage. User and system time are added:
  // 1.5 s and 0.25 s give 1.75.
  wait4(child->pid, &status, 0, &usage);
  child->cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
  child->pid = -1;
}

// One run: the script at folder/s.lua says "go", the flood and the end line
// follow; then done() decides when the run is over.
bool FloodRun(const std::string& program, const std::vector<std::string>& extra,
              const std::string& script, const std::vector<std::uint8_t>& feed, std::size_t bytes,
              const QTemporaryDir& folder, Child* child, Clock::time_point* endWritten,
              DevicePty& pty) {
  const std::string path = folder.filePath(QStringLiteral("s.lua")).toStdString();
  std::ofstream(path) << script;
  std::vector<std::string> args = {program, "--headless", "--quiet", "-f",
                                   "none",  "--script",   path};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(pty.slave);
  if (!Spawn(args, child)) return false;
  Clock::time_point go;
  if (!WaitFor(pty.master, "go\r", &go)) return false;
  FeedHooks hooks;
  // Nothing more to wait for here: Feed returns once the last byte of the flood is in the master,
  // and the end line follows directly.
  hooks.done = [] { return true; };
  Clock::time_point started, finished;
  if (!Feed(pty.master, feed, bytes, {}, hooks, kTimeout, &started, &finished)) return false;
  std::size_t written = 0;
  const std::string end = kEndLine;
  while (written < end.size()) {
    // The master is non-blocking, so a write may take only part of the line or nothing. The count
    // written keeps the place for the next try.
    const ssize_t n = write(pty.master, end.data() + written, end.size() - written);
    if (n > 0)
      written += static_cast<std::size_t>(n);
    else
      usleep(100);
  }
  *endWritten = Clock::now();
  return true;
}

}  // namespace

ScriptFigures RunScriptFlood(const std::string& program, const std::vector<std::uint8_t>& feed,
                             std::size_t bytes) {
  ScriptFigures figures;
  QTemporaryDir folder;
  Clock::time_point endWritten, ok;
  {
    DevicePty pty;
    Child child;
    // The checks run left to right, so no child is spawned without a pseudo-terminal and a folder,
    // and "ok" is awaited only after the end line went out.
    if (!pty.ok() || !folder.isValid() ||
        !FloodRun(program, {},
                  "send('go\\r')\n"
                  "local i, m = expect('END OF FLOOD %d+', 600000)\n"
                  "send(m and 'ok\\r' or 'no\\r')\n",
                  feed, bytes, folder, &child, &endWritten, pty) ||
        !WaitFor(pty.master, "ok\r", &ok)) {
      figures.error = "the expect run did not complete";
      Reap(&child, true);
      return figures;
    }
    // No signal here: the child ends by itself after its script. The capture run's script loops
    // forever and needs the SIGTERM.
    Reap(&child, false);
    figures.expectCpuSeconds = child.cpuSeconds;
    figures.matchLatencyMs = std::chrono::duration<double, std::milli>(ok - endWritten).count();
  }
  {
    DevicePty pty;
    Child child;
    const std::string capture = folder.filePath(QStringLiteral("flood.bin")).toStdString();
    // The end line counts without its terminating null, 19 bytes, so a flood of 1000 bytes must
    // give a file of 1019.
    const long long expected = static_cast<long long>(bytes + sizeof kEndLine - 1);
    bool complete =
        FloodRun(program, {"--capture", capture}, "send('go\\r') while true do sleep(1000) end\n",
                 feed, bytes, folder, &child, &endWritten, pty);
    const Clock::time_point end = Clock::now() + kTimeout;
    long long size = -1;
    while (complete && Clock::now() < end) {
      // Opened anew each round, so a file that does not exist yet only means another try a
      // millisecond later.
      const int fd = open(capture.c_str(), O_RDONLY | O_CLOEXEC);
      size = fd >= 0 ? FileSize(fd) : -1;
      if (fd >= 0) close(fd);
      if (size >= expected) break;
      usleep(1000);
    }
    Reap(&child, true);
    figures.captureCpuSeconds = child.cpuSeconds;
    // The wait stops at the expected size or above, but only the exact size counts as complete.
    figures.captureComplete = size == expected;
    if (!figures.captureComplete) figures.error = "the capture run did not complete";
  }
  return figures;
}
