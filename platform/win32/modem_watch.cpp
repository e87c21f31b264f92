// The modem-line watch thread. See modem_watch.h.
#include "win32/modem_watch.h"
#include "win32/termios_device.h"

#include <cerrno>
#include <chrono>
#include <mutex>

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

namespace win32 {
namespace {

constexpr std::chrono::milliseconds kResignal{5};

void Ignore(int) {}

// The handler does nothing; without SA_RESTART the interrupted request
// returns EINTR, which is all the signal is for.
void InstallWakeHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    (void)::sigaction(ModemWakeSignal(), &action, nullptr);
  });
}

}  // namespace

int ModemWakeSignal() {
  return SIGRTMIN + 6;
}

ModemWatch::Requests ModemWatch::OnDescriptor(int fd) {
  Requests requests;
  requests.read = [fd](int* lines) { return IoctlRetrying(fd, TIOCMGET, lines); };
  requests.wait = [fd] {
    const int mask = TIOCM_DSR | TIOCM_CTS | TIOCM_CD;
    // Not retried: an interruption is how Stop reaches the thread.
    return ::ioctl(fd, TIOCMIWAIT, mask) < 0 ? errno : 0;
  };
  return requests;
}

ModemWatch::ModemWatch(Requests requests, std::function<void(int lines)> onLines,
                       std::function<void(int err)> onRefused)
    : requests_(std::move(requests)),
      onLines_(std::move(onLines)),
      onRefused_(std::move(onRefused)) {
  InstallWakeHandler();
  // The thread starts with every signal but the wake-up blocked: it inherits
  // the mask in force while it is created.
  sigset_t onlyWake;
  sigset_t before;
  sigfillset(&onlyWake);
  sigdelset(&onlyWake, ModemWakeSignal());
  pthread_sigmask(SIG_SETMASK, &onlyWake, &before);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ModemWatch::~ModemWatch() {
  Stop();
}

void ModemWatch::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  {
    std::unique_lock<std::mutex> lock(doneLock_);
    while (!done_) {
      (void)::pthread_kill(thread_.native_handle(), ModemWakeSignal());
      doneChanged_.wait_for(lock, kResignal);
    }
  }
  thread_.join();
}

void ModemWatch::Run() {
  int err = 0;
  while (!stopping_) {
    int lines = 0;
    err = requests_.read(&lines);
    if (err == EINTR) continue;
    if (err != 0) break;
    onLines_(lines);
    if (stopping_) break;
    err = requests_.wait();
    if (err != 0 && err != EINTR) break;
    err = 0;
  }
  if (err != 0 && !stopping_) onRefused_(err);
  std::lock_guard<std::mutex> guard(doneLock_);
  done_ = true;
  doneChanged_.notify_all();
}

}  // namespace win32
