// Tells the window when bytes reach a serial port's input queue that it found
// empty, as a serial component's receive event does: Arm(port) after a poll
// that found nothing, and OnRxChar runs once on the window's thread when
// bytes are there (at once, should they have come meanwhile). Arming again
// for the same port before that does nothing; a port closed meanwhile never
// calls. The port's device calls from its reader thread; the call reaches
// OnRxChar as a posted event, never while the notifier is gone.
#pragma once

#include <windows.h>

#include <QObject>

#include <functional>

class TCommNotifier : public QObject {
 public:
  explicit TCommNotifier(QObject* parent = nullptr);
  ~TCommNotifier() override;
  TCommNotifier(const TCommNotifier&) = delete;
  TCommNotifier& operator=(const TCommNotifier&) = delete;

  void Arm(HANDLE port);
  std::function<void()> OnRxChar;

 private:
  void Arrived(HANDLE port);

  HANDLE FArmed = INVALID_HANDLE_VALUE;  // the port armed and not yet called
};
