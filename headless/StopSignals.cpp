/*
 * Carries signals out of the handler's context into the Qt event loop. Caught may do little more
 * than write, so it sends the number as one byte; the notifier on the read end drains the pipe and
 * calls FOnStop for each byte. The pipe and the saved dispositions are file-scope because a
 * handler receives no object.
 */
#include "headless/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int pipeEnds[2] = {-1, -1};
struct sigaction previous[std::size(kSignals)];

void Caught(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  // Nothing to do when the pipe is full: a stop is on its way already.
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &number, 1);
}

}  // namespace

TStopSignals::TStopSignals(std::function<void(int)> onStop) : FOnStop(std::move(onStop)) {
  if (pipe(pipeEnds) != 0) return;
  for (const int end : pipeEnds) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    // The write end must not block inside the handler, and the draining loop ends only because
    // read returns on an empty pipe.
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = Caught;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous[i]);
  FNotifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    unsigned char number = 0;
    while (read(pipeEnds[0], &number, 1) == 1) FOnStop(number);
  });
}

TStopSignals::~TStopSignals() {
  if (pipeEnds[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
  delete FNotifier;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}
