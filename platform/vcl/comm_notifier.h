// Tells the window when bytes reach a serial port's input queue that it found
// empty, as a serial component's receive event does: Arm(port) after a poll
// that found nothing, and OnRxChar runs once on the window's thread when
// bytes are there (at once, should they have come meanwhile), or when the
// port's device went away. Arming again
// for the same port before that does nothing; a port closed meanwhile never
// calls. The port's device calls from its reader thread; the call reaches
// OnRxChar as a posted event, never while the notifier is gone.
//
// The same for the modem lines: ArmModem(port) after reading them, and
// OnModemChange runs once on the window's thread when DSR, CTS or DCD read
// otherwise than that reading, or the port's device went away or came back.
// ArmModem returns false when the port's device cannot tell of changes (an
// adapter whose driver cannot wait for them): the window then reads the lines
// itself now and then.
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

  bool ArmModem(HANDLE port);
  std::function<void()> OnModemChange;

 private:
  void Arrived(HANDLE port);
  void ModemChanged(HANDLE port);

  HANDLE FArmed = INVALID_HANDLE_VALUE;       // the port armed and not yet called
  HANDLE FModemArmed = INVALID_HANDLE_VALUE;  // the same for the modem lines
};
