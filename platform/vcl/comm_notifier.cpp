#include "vcl/comm_notifier.h"

#include "win32/comm_device.h"

#include <QMetaObject>

TCommNotifier::TCommNotifier(QObject* parent) : QObject(parent) {}

TCommNotifier::~TCommNotifier() {
  // Once the device has let go of the hook, it is not running either, and
  // what it posted goes with this object.
  if (FArmed != INVALID_HANDLE_VALUE) win32::NotifyCommArrival(FArmed, nullptr);
  if (FModemArmed != INVALID_HANDLE_VALUE) win32::NotifyCommModemChange(FModemArmed, nullptr);
}

void TCommNotifier::Arm(HANDLE port) {
  if (port == FArmed) return;
  // One device at a time holds the hook, so that the destructor can take it
  // back.
  if (FArmed != INVALID_HANDLE_VALUE) win32::NotifyCommArrival(FArmed, nullptr);
  FArmed = port;
  const bool armed = win32::NotifyCommArrival(port, [this, port] {
    QMetaObject::invokeMethod(
        this, [this, port] { Arrived(port); }, Qt::QueuedConnection);
  });
  if (!armed) FArmed = INVALID_HANDLE_VALUE;
}

void TCommNotifier::Arrived(HANDLE port) {
  // A call for a port armed before the one now armed is old news.
  if (port != FArmed) return;
  FArmed = INVALID_HANDLE_VALUE;
  if (OnRxChar) OnRxChar();
}

bool TCommNotifier::ArmModem(HANDLE port) {
  if (port == FModemArmed) return true;
  if (FModemArmed != INVALID_HANDLE_VALUE) win32::NotifyCommModemChange(FModemArmed, nullptr);
  // Set before the call: a device whose lines changed already calls the hook
  // at once, and what it posts must find the port armed.
  FModemArmed = port;
  const bool armed = win32::NotifyCommModemChange(port, [this, port] {
    QMetaObject::invokeMethod(
        this, [this, port] { ModemChanged(port); }, Qt::QueuedConnection);
  });
  if (!armed) FModemArmed = INVALID_HANDLE_VALUE;
  return armed;
}

void TCommNotifier::ModemChanged(HANDLE port) {
  if (port != FModemArmed) return;
  FModemArmed = INVALID_HANDLE_VALUE;
  if (OnModemChange) OnModemChange();
}
