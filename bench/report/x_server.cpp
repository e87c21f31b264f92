/*
 * Runs one Xvfb child at a time: Start forks it and reads the display number from a pipe, and Stop
 * signals and reaps it, which Start also does first and again on failure.
 */
#include "x_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::~XvfbServer() {
  Stop();
}

std::string XvfbServer::Start() {
  Stop();
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::string();
  pid_ = fork();
  if (pid_ == 0) {
    // The display's number comes back on descriptor 3.
    dup2(pipeFds[1], 3);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only when execlp failed; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies gives end of file at once instead of a
  // wait until the deadline.
  close(pipeFds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // Xvfb ended
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (pid_ <= 0 || number.find('\n') == std::string::npos) {
    Stop();
    return std::string();
  }
  return ":" + number.substr(0, number.find('\n'));
}

void XvfbServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}
