/*
 * Drives one toolkit timer at either the awake or the poll interval. Every change of state goes
 * through Run, which kills the old timer first, so at most one runs.
 */
#include "vcl/poll_timer.h"

#include <QTimerEvent>

TPollTimer::TPollTimer(QObject* parent) : QObject(parent) {}

void TPollTimer::start() {
  FOn = true;
  FAsleep = false;
  Run(FInterval);
}

void TPollTimer::start(std::chrono::milliseconds interval) {
  FInterval = interval;
  start();
}

void TPollTimer::setInterval(std::chrono::milliseconds interval) {
  FInterval = interval;
  if (FOn && !FAsleep) start();
}

void TPollTimer::stop() {
  FOn = false;
  FAsleep = false;
  Run(std::chrono::milliseconds(0));
}

void TPollTimer::Sleep(std::chrono::milliseconds poll) {
  // Without this check, calls repeated faster than poll would restart the period each time and it
  // would never fall due.
  if (!FOn || (FAsleep && poll == FPoll)) return;
  FAsleep = true;
  FPoll = poll;
  Run(poll);
}

void TPollTimer::Wake() {
  if (FOn) start();
}

void TPollTimer::Run(std::chrono::milliseconds interval) {
  if (FTimerId != 0) killTimer(FTimerId);
  FTimerId = interval.count() > 0 ? startTimer(interval) : 0;
}

void TPollTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != FTimerId) return;
  if (OnTimer) OnTimer();
}
