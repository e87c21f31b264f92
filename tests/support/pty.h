// A pseudo-terminal pair for tests: the program opens the slave as a port
// (mapped in "PORTS"), the test plays the device on the master.
#pragma once

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

class PtyPair {
 public:
  // keepSlaveOpen: the test holds the slave open as well, to read its line
  // settings back. It must be opened before the program's exclusive open.
  explicit PtyPair(bool keepSlaveOpen = false) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name == nullptr) return;
    slavePath = name;
    if (keepSlaveOpen) slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Reads from the master until count bytes came or the wait (10 s unless
  // told) passed, processing the program's events meanwhile.
  std::string Read(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  int master = -1;
  int slave = -1;  // only with keepSlaveOpen
  std::string slavePath;
};
