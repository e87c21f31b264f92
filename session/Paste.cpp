// Pasting: the bytes of pasted text (the view makes them: each character as
// typed, each line break as what Enter sends, the bracketed-paste marks the
// program asked for) go out like a file being sent: through the output
// queue, in the tick after the send step, at most a block sized by the rate
// and the queue's room per tick, handed over in pieces of 64; what the port
// does not take waits for the next tick. A paste that needs more than one
// step shows on the send controls, which read "Stop paste" and stop it, and
// its progress in the transfer panel. A paste owns the port's output while
// it runs: it is refused while anything else owns it (a file being sent), and
// nothing else takes it meanwhile. Typed keys still go out at once.
#include "session/PortSession.h"
#include "transfer/PacedWriter.h"

bool TPortSession::CanPaste() const {
  return FPort != nullptr && FPort->IsOpen() && (FOutputOwner == ooNobody || Pasting());
}

void TPortSession::Paste(const std::string& bytes) {
  if (bytes.empty()) return;
  if (!CanPaste()) {
    FHost.Bell();
    return;
  }
  // A paste while one runs goes out after it.
  if (!Pasting()) {
    FPasteBytes.clear();
    FPasteSent = 0;
    FOutputOwner = ooPaste;
    FOutputHeld = false;
  }
  FPasteBytes += bytes;
  PasteStep();
  // Also when the first step could not run (no room, CTS low): what waits can
  // be seen and stopped.
  if (Pasting()) ShowPasteProgress();
  FHost.WakeTick(false);
}

void TPortSession::PasteStep() {
  if (!Pasting() || FPort == nullptr) return;
  const std::size_t start = FPasteSent;
  TBufferSource source(FPasteBytes, FPasteSent);
  const TPaceResult step = WritePaced(*FPort, source, FSendChunk);
  NoteOutputHold(step);
  if (step.hold != phNone) return;
  if (FPasteSent > start) FHost.PasteSent(FPasteBytes, start, FPasteSent);

  if (FPasteSent < FPasteBytes.size()) {
    ShowPasteProgress();
  } else {
    EndPaste(QStringLiteral("OK"));
  }
  if (FSendDelay > 0) Sleep(static_cast<DWORD>(FSendDelay));
}

void TPortSession::StopPaste() {
  if (!Pasting()) return;
  EndPaste(QStringLiteral("User abort"));
  FHost.Bell();
}

void TPortSession::ShowPasteProgress() {
  if (!FPasteShown) {
    FPasteShown = true;
    FHost.RunningChanged(rnPaste);
  }
  const auto percent = static_cast<int>(FPasteSent * 100 / FPasteBytes.size());
  const QString text = QString::asprintf("%i %%", percent);
  if (text != FTransferText) ShowTransferText(text);
}

void TPortSession::EndPaste(const QString& result) {
  // The memory of a long paste is given back.
  std::string().swap(FPasteBytes);
  FPasteSent = 0;
  FOutputOwner = ooNobody;
  if (!FPasteShown) return;
  FPasteShown = false;
  FHost.RunningChanged(rnPaste);
  ShowTransferText(result);
}
