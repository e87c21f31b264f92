// The poll tick and the key handlers of the main window.
#include "app/MainDlg.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// The most time one tick spends taking received bytes before it paints and
// lets the window's other events in (keys, menus, paints); a flood is taken
// in ticks of this size that follow each other at once.
constexpr DWORD kTickBudgetMs = 30;

// How soon a tick follows when bytes are on their way: after one that took a
// whole receive buffer's worth and emptied the queue (a flood), and after the
// first bytes on a quiet line. Long enough for the port's reader to bring a
// good block (a tick at once would mostly find only a little and leave the
// rest to Timer1), short beside its 50 ms.
constexpr std::chrono::milliseconds kRefillPause{2};

}  // namespace

// One tick of the 50 ms timer: take what the input queue holds onto the
// screen (or to the transfer protocol that runs; either keeps the caret
// blinking), hand the same bytes to the capture file, move the next bytes of
// whoever owns the port's output (a file being sent, a paste, a transfer
// protocol) and refresh the modem lamps when an input line changed, and the
// status text when the port's device went away or came back.
void TMainForm::Timer1Timer(TObject* Sender) {
  if (FInTick != 0) return;
  FInTick = 1;

  // Bytes are taken in blocks that fit FReceiveBuffer; each block is captured
  // before the next one overwrites the buffer, so the capture file gets
  // exactly the drawn bytes, in order. Blocks follow while the queue holds
  // bytes and the tick has time left (the first block always comes); what is
  // left then goes to a tick that follows at once, after the events that
  // waited meanwhile, so a flood never holds up the window. A tick that took
  // a whole buffer's worth and emptied the queue is followed soon as well: in
  // a flood more is on its way, and it should not wait 50 ms in a full queue.
  const DWORD start = GetTickCount();
  DWORD received = 0;
  bool leftOver = false;
  while (FPort != nullptr && FReceiveBuffer != nullptr) {
    const DWORD n = FPort->InQueue();
    if (n == 0) break;
    if (received > 0 && GetTickCount() - start >= kTickBudgetMs) {
      leftOver = true;
      break;
    }
    const DWORD block = std::min<DWORD>(n, kReceiveBufferSize);
    // The same port and buffer for the whole block, at hand in the loop.
    TComPort& port = *FPort;
    BYTE* const buffer = FReceiveBuffer.get();
    for (DWORD i = 0; i < block; ++i) buffer[i] = port.ReadByte();
    ReceiveBlock(buffer, block);
    CaptureStep(block);
    TextLogStep(buffer, block);
    received += block;
  }
  if (leftOver) {
    NextTick.start(std::chrono::milliseconds(0));
  } else if (received >= static_cast<DWORD>(kReceiveBufferSize)) {
    NextTick.start(kRefillPause);
  }
  if (received > 0) {
    PaintChanges();
    RestartCaretBlink();
  }
  // A quiet line: the first bytes to come bring the next tick.
  if (received == 0 && FPort != nullptr && FPort->IsOpen()) RxNotify.Arm(FPort->FHandle);

  // A device gone ends what goes out at once, before a device that takes its
  // place can get any of it; a capture once it holds every byte that came
  // before.
  if (FPort != nullptr && FPort->Detached() != 0) EndTransfersOnPortLoss(plDeviceGone, !leftOver);
  OutputStep();
  BreakStep();

  if (ModemStateChanged()) StatusBar->Invalidate();
  // InQueue above found whether the device is there; the text is rebuilt
  // only when that changed.
  if (FPort != nullptr && FPort->Detached() != FLastDetached) {
    BuildStatusText();
    StatusBar->Invalidate();
  }
  // A network port connects after it opened: its text follows, and a connect
  // that failed closes it with the reason.
  DWORD connectError = ERROR_SUCCESS;
  if (FPort != nullptr && FPort->IsOpen()) {
    const COMMLINK link = FPort->Link();
    if (link.State == COMMLINK_FAILED) {
      connectError = link.Error;
    } else if (link.State != FLastLinkState) {
      BuildStatusText();
      StatusBar->Invalidate();
    }
  }
  PaceTick(received > 0 || leftOver);
  FInTick = 0;
  if (connectError != ERROR_SUCCESS) {
    Timer1.stop();
    FPort->Close();
    BuildStatusText();
    EnablePortControls();
    StatusBar->Invalidate();
    ShowOpenError(static_cast<std::int32_t>(connectError));
    return;
  }
  // After the tick, so that ticks go on while the box is open.
  ShowPortLoss();
  ShowTransferFailure();
}

// Bytes reached the port after a tick that found none: the next tick comes a
// moment later rather than with Timer1, so that what a quiet line brings is
// drawn at once. Only while Timer1 runs, as the ticks that follow at once.
void TMainForm::RxNotifyRxChar() {
  if (Timer1.isActive() && !NextTick.isActive()) NextTick.start(kRefillPause);
}

// Every key keeps the caret blinking. The keys of the view and the clipboard
// are taken here and make no character. In the emulation the keys it encodes
// (arrows, Home, End, PgUp, PgDn, Insert, Delete, F1 to F12, the keypad,
// Enter, Tab, Backspace and Escape) are sent as it encodes them, in the modes
// the program set. In the text modes Enter sends the line end of the settings
// (TypeEnter); the down-arrow key moves the cursor to the first column of the
// next row (scrolling on the last row); every other key is left to
// FormKeyPress.
void TMainForm::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
  RestartCaretBlink();
  if (ToolKey(Key, Shift) || TerminalShortcut(Key, Shift)) {
    Key = 0;
    return;
  }
  // Enter sends the settings' line end in every mode; the emulation encodes
  // it only while that is CR.
  if (FVtermScreen != nullptr && Key == VK_RETURN && FEnter != esCR) {
    Key = 0;
    TypeEnter();
    return;
  }
  if (FVtermScreen != nullptr) {
    std::string bytes;
    if (!FVtermScreen->EncodeKey(Key, Shift, &bytes)) return;
    SendTyped(bytes.data(), bytes.size());
    // The echo shows what the keys that make a character do on a screen.
    if (FEcho != 0 && (Key == VK_RETURN || Key == VK_BACK || Key == VK_TAB)) {
      if (Key == VK_RETURN) {
        EchoNewLine();
      } else {
        const BYTE control = Key == VK_BACK ? 0x08 : 0x09;
        FeedScreen(&control, 1, 0);
      }
      PaintChanges();
    }
    Key = 0;
    return;
  }
  if (Key == VK_RETURN) {
    Key = 0;
    TypeEnter();
    return;
  }
  if (Key != VK_DOWN) return;
  ApplyScreenModes();
  FTextScreen.CursorToNextLine();
  ClientArea->update();
}

// A typed character goes to the port as one byte, untranslated, and is shown
// in the local colour when echo is on, whether or not the port is open.
// Typing brings the view back to the live screen.
void TMainForm::FormKeyPress(TObject* Sender, char& Key) {
  if (RefuseKeyDuringTransfer()) return;
  const char byte = Key;
  SendTyped(&byte, 1);
  if (FEcho != 0) {
    FeedScreen(reinterpret_cast<const BYTE*>(&byte), 1, 0);
    PaintChanges();
  }
}

// In the emulation a typed character goes out as UTF-8 (Ctrl+letter as its
// control code) and its echo goes through the emulator.
bool TMainForm::FormWideChar(char32_t Key) {
  if (FVtermScreen == nullptr) return false;
  const std::string bytes = FVtermScreen->EncodeChar(Key);
  SendTyped(bytes.data(), bytes.size());
  if (FEcho != 0) {
    FeedScreen(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 0);
    PaintChanges();
  }
  return true;
}

// Enter and the keypad's Enter. Its echo is a new line, whatever it sent: a
// CR alone would bring the next typed line back over this one.
void TMainForm::TypeEnter() {
  if (RefuseKeyDuringTransfer()) return;
  const char* lineEnd = EnterBytes(FEnter);
  SendTyped(lineEnd, std::strlen(lineEnd));
  if (FEcho != 0) {
    EchoNewLine();
    PaintChanges();
  }
}

// Bytes typed go to the open port at once. A key the port does not take (its
// device gone, the line full) beeps rather than vanish unnoticed. While a
// transfer runs nothing typed goes out: it would break the transfer.
void TMainForm::SendTyped(const char* bytes, std::size_t count) {
  ScrollViewTo(0);
  if (RefuseKeyDuringTransfer()) return;
  if (FPort == nullptr || !FPort->IsOpen()) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (FPort->WriteByte(static_cast<BYTE>(bytes[i])) == 0) {
      MessageBeep(kDefaultBeep);
      return;
    }
  }
}

void TMainForm::FormKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift) {}
