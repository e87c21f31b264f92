// A timer that can sleep, for a poll tick that should cost nothing while
// there is nothing to poll for. It is on from start() to stop(); while on it
// is awake, falling due every interval, or asleep, falling due every poll
// interval given to Sleep, or not at all (a poll interval of 0) until Wake
// or start() makes it wake. isActive() tells whether it is on, asleep or not,
// so that whoever asks "does the tick run?" need not know it sleeps. Its
// timer events come to the object itself, like a QTimer's.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class TPollTimer : public QObject {
 public:
  explicit TPollTimer(QObject* parent = nullptr);

  std::function<void()> OnTimer;

  // On and awake, the period starting now; the second form sets the interval.
  void start();
  void start(std::chrono::milliseconds interval);
  void stop();
  bool isActive() const { return FOn; }
  // The awake interval in ms; a timer that is awake starts it afresh.
  int interval() const { return static_cast<int>(FInterval.count()); }
  void setInterval(std::chrono::milliseconds interval);

  // Asleep from now, while on: due every poll interval, or never for 0. A
  // call with the poll interval it sleeps at already changes nothing.
  void Sleep(std::chrono::milliseconds poll);
  // Awake again, the period starting now; nothing while off.
  void Wake();
  bool Asleep() const { return FOn && FAsleep; }
  // The poll interval while asleep.
  std::chrono::milliseconds PollInterval() const { return FPoll; }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  // Runs the toolkit's timer at interval, or none for 0.
  void Run(std::chrono::milliseconds interval);

  int FTimerId = 0;
  std::chrono::milliseconds FInterval{0};
  std::chrono::milliseconds FPoll{0};
  bool FOn = false;
  bool FAsleep = false;
};
