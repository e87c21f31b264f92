// The pace of the poll tick: every 50 ms while anything moves, asleep while
// nothing does, so that an open port on a quiet line keeps the processor
// asleep too.
#include "app/MainDlg.h"

#include <chrono>

namespace {

// How often a sleeping tick still looks at a port whose device cannot tell
// of modem-line changes (an adapter whose driver cannot wait for them): the
// lamps follow within this, and so does the status text when such a device
// comes back in a vanished one's place. A pseudo-terminal, without lines that
// could change, never comes back: it is not looked at.
constexpr std::chrono::milliseconds kIdlePoll{1000};

}  // namespace

// After a tick. While bytes moved or anything the session's tick drives is
// under way (TPortSession::Busy), Timer1 ticks every
// 50 ms. Else it sleeps: the bytes that come next, or the device going
// away, wake it through RxNotify, which the tick armed, and a change of DSR,
// CTS or DCD (or the device going or coming back) through the modem notice
// armed here, after the tick read the lines; a device that cannot tell of
// changes is looked at once a second.
void TMainForm::PaceTick(bool moved) {
  if (!Timer1.isActive()) return;
  if (moved || FSession.Busy()) {
    if (Timer1.Asleep()) Timer1.Wake();
    return;
  }
  const bool told = FPort != nullptr && FPort->IsOpen() && RxNotify.ArmModem(FPort->FHandle);
  Timer1.Sleep(told ? std::chrono::milliseconds(0) : kIdlePoll);
}

// Something the tick drives has started: a sleeping Timer1 ticks every 50 ms
// again, the first tick at once.
void TMainForm::WakeTick() {
  if (!Timer1.Asleep()) return;
  Timer1.Wake();
  if (!NextTick.isActive()) NextTick.start(std::chrono::milliseconds(0));
}

// The input lines changed, or the device went away or came back: a tick
// looks at once, to light the lamps and say so in the status text.
void TMainForm::RxNotifyModemChange() {
  if (Timer1.isActive() && !NextTick.isActive()) NextTick.start(std::chrono::milliseconds(0));
}
