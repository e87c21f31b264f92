// The port's output: the step of whoever owns it, and what the transfer
// panel says while its bytes are held back.
#include "session/PortSession.h"
#include "transfer/PacedWriter.h"

namespace {

// How long bytes wait on CTS before the transfer panel says so.
constexpr DWORD kHoldShownAfterMs = 1000;

}  // namespace

void TPortSession::OutputStep() {
  switch (FOutputOwner) {
    case ooNobody:
      break;
    case ooSendFile:
      SendStep();
      break;
    case ooPaste:
      PasteStep();
      break;
    case ooTransfer:
      TransferStep();
      break;
  }
}

// The hold is timed from the first step it stopped; a step that moved bytes
// (or found none to move) ends it, and the owner's next progress text takes
// the panel back. Why bytes wait is asked only after a second of waiting,
// and only CTS can be read back: Linux does not tell whether an XOFF holds
// the output.
void TPortSession::NoteOutputHold(const TPaceResult& step) {
  if (step.hold == phNone) {
    FOutputHeld = false;
    return;
  }
  const DWORD now = GetTickCount();
  if (!FOutputHeld) {
    FOutputHeld = true;
    FOutputHeldSince = now;
    return;
  }
  if (now - FOutputHeldSince <= kHoldShownAfterMs || FPort == nullptr) return;
  if (FPort->CtsFlow() && !FPort->GetCTS()) ShowTransferText(QStringLiteral("Waiting for CTS"));
}
