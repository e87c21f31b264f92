// Pasting: text goes to the port as its characters would when typed, each as
// its Windows-1252 byte (characters without one are left out), a line break
// (LF, CR LF or CR) as CR. The bytes go out like a file being sent: through
// the output queue, in the tick after the send step, at most a block sized by
// the rate and the queue's room per tick, handed over in pieces of 64; what
// the port does not take waits for the next tick. A paste that needs more
// than one step shows on the send controls, which read "Stop paste" and stop
// it, and its progress in the transfer panel. A paste and a file never go out
// together: a paste is refused while a file is sent, and a file cannot be
// chosen while a paste runs. Typed keys still go out at once.
#include "app/MainDlg.h"
#include "vcl/cp1252.h"

#include <algorithm>

namespace {

constexpr std::size_t kPieceSize = 64;  // the most bytes handed to the port in one Write

}  // namespace

std::string PasteBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  bool afterCr = false;
  for (const char32_t ch : text.toUcs4()) {
    const bool lineFeed = ch == U'\n';
    if (lineFeed && afterCr) {  // the LF of CR LF: the CR stood for the break
      afterCr = false;
      continue;
    }
    afterCr = ch == U'\r';
    if (lineFeed || afterCr) {
      bytes += '\r';
    } else if (const int byte = UnicodeToCp1252(ch); byte >= 0) {
      bytes += static_cast<char>(byte);
    }
  }
  return bytes;
}

void TMainForm::PasteText(const QString& text) {
  const std::string bytes = PasteBytes(text);
  if (bytes.empty()) return;
  if (FPort == nullptr || !FPort->IsOpen() || FSendFile != INVALID_HANDLE_VALUE) {
    MessageBeep(kDefaultBeep);
    return;
  }
  ScrollViewTo(0);
  // A paste while one runs goes out after it.
  if (!Pasting()) {
    FPasteBytes.clear();
    FPasteSent = 0;
  }
  FPasteBytes += bytes;
  PasteStep();
  // Also when the first step could not run (no room, CTS low): what waits can
  // be seen and stopped.
  if (Pasting()) ShowPasteProgress();
}

void TMainForm::PasteStep() {
  if (!Pasting() || FPort == nullptr) return;
  const WORD room = FPort->OutQueueFree();
  if (room == 0) return;
  if (!FPort->GetCTS() && FPort->CtsFlow()) return;

  const std::size_t start = FPasteSent;
  std::size_t left = std::min<std::size_t>(
      {std::size_t{room}, std::size_t{FSendChunk}, FPasteBytes.size() - FPasteSent});
  while (left > 0) {
    const DWORD piece = static_cast<DWORD>(std::min(left, kPieceSize));
    const DWORD accepted = std::min(FPort->Write(piece, FPasteBytes.data() + FPasteSent), piece);
    FPasteSent += accepted;
    left -= accepted;
    if (accepted < piece) break;  // the rest waits for a later tick
  }
  if (FEcho != 0 && FPasteSent > start) {
    for (std::size_t i = start; i < FPasteSent; ++i) EchoPasted(i);
    PaintScreen();
  }

  if (Pasting()) {
    ShowPasteProgress();
  } else {
    EndPaste(QStringLiteral("OK"));
  }
  if (FSendDelay > 0) Sleep(static_cast<DWORD>(FSendDelay));
}

// Every CR and LF of a paste stands for a line break, whose echo is a new
// line, as the echo of Enter is; the LF of a CR LF pair adds none.
void TMainForm::EchoPasted(std::size_t i) {
  const char byte = FPasteBytes[i];
  if (byte == '\n' && i > 0 && FPasteBytes[i - 1] == '\r') return;
  if (byte == '\r' || byte == '\n')
    CursorToNextLine();
  else
    OutputChar(static_cast<BYTE>(byte), 0);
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
  if (!FPasteShown) return;
  FPasteShown = false;
  SendaFile->SetFontColor(clBlack);
  SendaFile->SetCaption(QStringLiteral("Send a file"));
  Send1->setText(FSendCaption);
  StatusBar->SetPanelText(spTransfer, result);
}
