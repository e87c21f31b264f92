// The poll tick and the key handlers of the main window.
#include "app/MainDlg.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// How soon a tick follows when bytes are on their way: after one that took a
// whole receive buffer's worth and emptied the queue (a flood), and after the
// first bytes on a quiet line. Long enough for the port's reader to bring a
// good block (a tick at once would mostly find only a little and leave the
// rest to Timer1), short beside its 50 ms.
constexpr std::chrono::milliseconds kRefillPause{2};

}  // namespace

// One tick of the 50 ms timer: the session takes what the input queue holds
// onto the screen (or to the transfer protocol that runs; either keeps the
// caret blinking) and to the capture file, the screen is painted, then the
// session moves the next bytes of whoever owns the port's output (a file being
// sent, a paste, a transfer protocol), ends a break that has had its time and
// notes the port's state; the modem lamps are refreshed when an input line
// changed.
//
// What the session takes in one tick is bounded by time, not by the queue:
// what is left then goes to a tick that follows at once, after the events
// that waited meanwhile, so a flood never holds up the window. A tick that
// took a whole buffer's worth and emptied the queue is followed soon as
// well: in a flood more is on its way, and it should not wait 50 ms in a
// full queue.
void TMainForm::Timer1Timer(TObject* Sender) {
  if (FInTick != 0) return;
  FInTick = 1;
  const TDrained drained = FSession.DrainInput();
  if (drained.leftOver) {
    NextTick.start(std::chrono::milliseconds(0));
  } else if (drained.received >= static_cast<DWORD>(kReceiveBufferSize)) {
    NextTick.start(kRefillPause);
  }
  if (drained.received > 0) {
    FView.PaintChanges();
    RestartCaretBlink();
  }
  // A quiet line: the first bytes to come bring the next tick. While a
  // transfer runs, after every tick: its far end's answer (an ACK, a
  // receiver's 'C', the next block) is taken as it arrives, and what the
  // protocol then sends goes out with it, not 50 ms later.
  const bool transfer = FSession.FOutputOwner == ooTransfer;
  if ((drained.received == 0 || transfer) && FPort != nullptr && FPort->IsOpen())
    RxNotify.Arm(FPort->FHandle);
  FSession.Tick(!drained.leftOver);
  if (ModemStateChanged()) StatusBar->Invalidate();
  PaceTick(drained.received > 0 || drained.leftOver);
  FInTick = 0;
  // After the tick, so that ticks go on while a box is open.
  FSession.AfterTick();
}

// Bytes reached the port after a tick that found none: the next tick comes a
// moment later rather than with Timer1, so that what a quiet line brings is
// drawn at once; for a transfer at once, as the far end waits for the answer.
// Only while Timer1 runs, as the ticks that follow at once.
void TMainForm::RxNotifyRxChar() {
  if (!Timer1.isActive() || NextTick.isActive()) return;
  NextTick.start(FSession.FOutputOwner == ooTransfer ? std::chrono::milliseconds(0) : kRefillPause);
}

// Every key keeps the caret blinking. The keys of the view and the clipboard
// are taken here and make no character. Enter sends the line end of the
// settings (TypeEnter), which the emulation encodes itself only while that is
// CR. A screen that encodes keys (the emulation: arrows, Home, End, PgUp,
// PgDn, Insert, Delete, F1 to F12, the keypad, Enter, Tab, Backspace and
// Escape) has them sent as it encodes them, in the modes the program set. In
// the text modes the down-arrow key moves the cursor to the first column of
// the next row (scrolling on the last row); every other key is left to
// FormKeyPress.
void TMainForm::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
  RestartCaretBlink();
  if (ToolKey(Key, Shift) || TerminalShortcut(Key, Shift)) {
    Key = 0;
    return;
  }
  std::string bytes;
  // The keypad's Enter, in the program's application keypad mode.
  if ((Shift & ssKeypad) != 0 && FView.Backend().EncodeKey(Key, Shift, &bytes)) {
    SendTyped(bytes.data(), bytes.size());
    Key = 0;
    return;
  }
  Shift &= ~ssKeypad;
  if (Key == VK_RETURN && FSession.FEnter != esCR) {
    Key = 0;
    TypeEnter();
    return;
  }
  if (FView.Backend().EncodeKey(Key, Shift, &bytes)) {
    SendTyped(bytes.data(), bytes.size());
    // The echo shows what the keys that make a character do on a screen.
    if (FEcho != 0 && (Key == VK_RETURN || Key == VK_BACK || Key == VK_TAB)) {
      if (Key == VK_RETURN) {
        FView.NewLine();
      } else {
        const BYTE control = Key == VK_BACK ? 0x08 : 0x09;
        FView.Feed(&control, 1, 0);
      }
      FView.PaintChanges();
    }
    Key = 0;
    return;
  }
  // The rules of the text screen.
  if (&FView.Backend() != &FTextScreen) return;
  if (Key == VK_RETURN) {
    Key = 0;
    TypeEnter();
    return;
  }
  if (Key != VK_DOWN) return;
  FView.NewLine();
  ClientArea->update();
}

// A typed character goes to the port as one byte, untranslated, and is shown
// in the local colour when echo is on, whether or not the port is open.
// Typing brings the view back to the live screen.
void TMainForm::FormKeyPress(TObject* Sender, char& Key) {
  if (FSession.RefuseKeyDuringTransfer()) return;
  const char byte = Key;
  SendTyped(&byte, 1);
  if (FEcho != 0) {
    FView.Feed(reinterpret_cast<const BYTE*>(&byte), 1, 0);
    FView.PaintChanges();
  }
}

// In the emulation a typed character goes out as UTF-8 (Ctrl+letter as its
// control code) and its echo goes through the emulator.
bool TMainForm::FormWideChar(char32_t Key) {
  std::string bytes;
  if (!FView.Backend().EncodeChar(Key, &bytes)) return false;
  SendTyped(bytes.data(), bytes.size());
  if (FEcho != 0) {
    FView.Feed(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 0);
    FView.PaintChanges();
  }
  return true;
}

bool TMainForm::FormAltChar(char32_t Key) {
  std::string bytes;
  if (!FView.Backend().EncodeAltChar(Key, &bytes)) return false;
  SendTyped(bytes.data(), bytes.size());
  return true;
}

// Enter and the keypad's Enter. Its echo is a new line, whatever it sent: a
// CR alone would bring the next typed line back over this one.
void TMainForm::TypeEnter() {
  if (FSession.RefuseKeyDuringTransfer()) return;
  const char* lineEnd = EnterBytes(FSession.FEnter);
  SendTyped(lineEnd, std::strlen(lineEnd));
  if (FEcho != 0) {
    FView.NewLine();
    FView.PaintChanges();
  }
}

// Bytes typed go to the open port at once (a key it does not take beeps;
// nothing goes out while a transfer runs), and bring the view back to the
// live screen.
void TMainForm::SendTyped(const char* bytes, std::size_t count) {
  FView.ScrollViewTo(0);
  FSession.SendTyped(bytes, count);
}

void TMainForm::FormKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift) {}
