#include "vcl/session_end.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// How often the end is looked at again while a modal loop unwinds.
constexpr std::chrono::milliseconds kRetryInterval{10};

int wakePipe[2] = {-1, -1};
struct sigaction previous[std::size(kSignals)];

void OnSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  // A full pipe already holds a wake-up; nothing else can be done here.
  (void)::write(wakePipe[1], &byte, 1);
  errno = saved;
}

void ClosePipe() {
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

TSessionEnd::TSessionEnd(std::function<void()> onEnd, QObject* parent)
    : QObject(parent), FOnEnd(std::move(onEnd)) {
  if (wakePipe[0] >= 0) return;  // another object holds the signals
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (::sigaction(kSignals[i], &action, &previous[i]) != 0) {
      while (i-- > 0) ::sigaction(kSignals[i], &previous[i], nullptr);
      ClosePipe();
      return;
    }
  }
  FNotifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { SignalArrived(); });
  FRetry = new QTimer(this);
  FRetry->setSingleShot(true);
  FRetry->setInterval(kRetryInterval);
  connect(FRetry, &QTimer::timeout, this, [this] { EndWhenUnwound(); });
  FInstalled = true;
}

TSessionEnd::~TSessionEnd() {
  if (!FInstalled) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &previous[i], nullptr);
  delete FNotifier;
  ClosePipe();
}

void TSessionEnd::SignalArrived() {
  char bytes[16];
  while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  if (FEnding) return;  // a second signal while the first is handled
  FEnding = true;
  EndWhenUnwound();
}

// Modal boxes and dialogs run event loops of their own, and the code that
// opened one goes on with the window's state once it returns; the window may
// only close after that, from the outermost loop.
void TSessionEnd::EndWhenUnwound() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    FRetry->start();
    return;
  }
  if (QThread::currentThread()->loopLevel() > 1) {
    FRetry->start();
    return;
  }
  if (FOnEnd) FOnEnd();
}
