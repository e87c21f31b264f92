// The break: the line held in break by a command and let go by the tick
// 250 ms later, so that bytes go on being taken and shown meanwhile.
#include "session/PortSession.h"

namespace {

// How long a break holds the line.
constexpr DWORD kBreakMs = 250;

}  // namespace

// One already held is not restarted.
void TPortSession::SendBreak() {
  if (FPort == nullptr || !FPort->IsOpen() || FBreakOn) return;
  if (FPort->SetBreak() == 0) {
    FHost.Bell();
    return;
  }
  FBreakOn = true;
  FBreakSince = GetTickCount();
  FHost.WakeTick(false);
}

void TPortSession::BreakStep() {
  if (!FBreakOn || GetTickCount() - FBreakSince < kBreakMs) return;
  FBreakOn = false;
  if (FPort != nullptr) FPort->ClearBreak();
}
