// Waits for changes of DSR, CTS and DCD on a serial device, on a thread of its
// own: TIOCMIWAIT blocks until one of them changes, and nothing but a signal
// ends it early (closing the descriptor does not). So Stop marks the watch as
// ending and sends the thread kWakeSignal, whose handler does nothing and is
// installed without SA_RESTART, until the thread has seen it: a signal that
// comes just before the thread enters the request is followed by another. The
// thread blocks every other signal, so signals meant for the process never
// land on it.
//
// The thread reads the lines (TIOCMGET), reports them, waits for a change and
// reads again. A change between a read and the next wait is reported at the
// change after it: the gap is two system calls long. A read or wait the device
// refuses (EINVAL or ENOTTY from a pseudo-terminal or a USB adapter without
// it, EIO from a device going away) ends the thread after it reported the
// error once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace win32 {

// The signal that interrupts a watch's wait: the real-time signal
// SIGRTMIN + 6, left alone by the C library and Qt.
int ModemWakeSignal();

class ModemWatch {
 public:
  // The two requests, replaceable in tests. Each returns 0 or the errno; an
  // interrupted one returns EINTR.
  struct Requests {
    std::function<int(int* lines)> read;  // TIOCM_ bits into *lines
    std::function<int()> wait;            // returns after a change of DSR, CTS or DCD
  };

  // The requests on a terminal descriptor, which must stay open until Stop
  // returned.
  static Requests OnDescriptor(int fd);

  // Starts the thread. onLines(lines) runs on it after each read, the first
  // one at once; onRefused(err) runs once when a request failed, and the
  // thread then ends. Neither runs after Stop returned.
  ModemWatch(Requests requests, std::function<void(int lines)> onLines,
             std::function<void(int err)> onRefused);
  ~ModemWatch();
  ModemWatch(const ModemWatch&) = delete;
  ModemWatch& operator=(const ModemWatch&) = delete;

  // Ends the thread, interrupting a wait; returns once it has ended.
  void Stop();

 private:
  void Run();

  const Requests requests_;
  const std::function<void(int)> onLines_;
  const std::function<void(int)> onRefused_;
  std::atomic<bool> stopping_{false};
  std::mutex doneLock_;
  std::condition_variable doneChanged_;
  bool done_ = false;  // under doneLock_
  std::thread thread_;
};

}  // namespace win32
