// An X server of the report's own for the runs on a real display: Xvfb on a
// free display number (-displayfd), without TCP and without the reset at the
// last client's leaving, ended by its process id when the object goes.
#pragma once

#include <string>

#include <sys/types.h>

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts Xvfb and waits until it took its display; returns the display
  // (":N"), or "" when Xvfb is missing or did not start within 10 s.
  std::string Start();
  void Stop();

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};
