// Pasting: text goes to the port as its characters would when typed, each as
// its Windows-1252 byte (characters without one are left out), or in the
// terminal emulation as UTF-8 between the bracketed-paste marks when the
// program asked for them; a line break (LF, CR LF or CR) as what Enter sends. The bytes go
// out like a file being sent: through the output queue, in the tick after the
// send step, at most a block sized by the rate and the queue's room per tick,
// handed over in pieces of 64; what the port does not take waits for the next
// tick. A paste that needs more than one step shows on the send controls,
// which read "Stop paste" and stop it, and its progress in the transfer panel.
// A paste owns the port's output while it runs: it is refused while anything
// else owns it (a file being sent), and nothing else takes it meanwhile. Typed
// keys still go out at once.
#include "app/MainDlg.h"
#include "transfer/PacedWriter.h"

#include <algorithm>

void TMainForm::PasteText(const QString& text) {
  const std::string bytes = FView.PasteBytes(text, EnterBytes(FEnter));
  if (bytes.empty()) return;
  if (FPort == nullptr || !FPort->IsOpen() || (FOutputOwner != ooNobody && !Pasting())) {
    MessageBeep(kDefaultBeep);
    return;
  }
  FView.ScrollViewTo(0);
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
  WakeTick();
}

void TMainForm::PasteStep() {
  if (!Pasting() || FPort == nullptr) return;
  const std::size_t start = FPasteSent;
  TBufferSource source(FPasteBytes, FPasteSent);
  const TPaceResult step = WritePaced(*FPort, source, FSendChunk);
  NoteOutputHold(step);
  if (step.hold != phNone) return;
  if (FEcho != 0 && FPasteSent > start) {
    EchoPasted(start, FPasteSent);
    FView.PaintChanges();
  }

  if (FPasteSent < FPasteBytes.size()) {
    ShowPasteProgress();
  } else {
    EndPaste(QStringLiteral("OK"));
  }
  if (FSendDelay > 0) Sleep(static_cast<DWORD>(FSendDelay));
}

// Every CR and LF of a paste stands for a line break, whose echo is a new
// line, as the echo of Enter is; the LF of a CR LF pair adds none. The bytes
// between go to the screen as runs.
void TMainForm::EchoPasted(std::size_t from, std::size_t to) {
  const auto* bytes = reinterpret_cast<const BYTE*>(FPasteBytes.data());
  std::size_t run = from;
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i > run) FView.Feed(bytes + run, i - run, 0);
    run = i + 1;
    if (!(bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r')) FView.NewLine();
  }
  if (to > run) FView.Feed(bytes + run, to - run, 0);
}

void TMainForm::StopPaste() {
  if (!Pasting()) return;
  EndPaste(QStringLiteral("User abort"));
  MessageBeep(kDefaultBeep);
}

void TMainForm::ShowPasteProgress() {
  if (!FPasteShown) {
    FPasteShown = true;
    FSendCaption = Send1->text();
    SendaFile->SetFontColor(clYellow);
    SendaFile->SetCaption(QStringLiteral("Stop paste"));
    Send1->setText(QStringLiteral("Stop paste"));
  }
  const auto percent = static_cast<int>(FPasteSent * 100 / FPasteBytes.size());
  const QString text = QString::asprintf("%i %%", percent);
  if (text != StatusBar->PanelText(spTransfer)) StatusBar->SetPanelText(spTransfer, text);
}

void TMainForm::EndPaste(const QString& result) {
  // The memory of a long paste is given back.
  std::string().swap(FPasteBytes);
  FPasteSent = 0;
  FOutputOwner = ooNobody;
  if (!FPasteShown) return;
  FPasteShown = false;
  SendaFile->SetFontColor(clBlack);
  SendaFile->SetCaption(QStringLiteral("Send a file"));
  Send1->setText(FSendCaption);
  StatusBar->SetPanelText(spTransfer, result);
}
