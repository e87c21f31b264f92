// The poll tick and the key handlers of the main window.
#include "app/MainDlg.h"

#include <algorithm>

// One tick of the 50 ms timer: drain the input queue onto the screen, hand the
// same bytes to the capture file, move the next block of a file being sent and
// refresh the modem lamps when an input line changed, and the status text when
// the port's device went away or came back.
void TMainForm::Timer1Timer(TObject* Sender) {
  if (FInTick != 0) return;
  FInTick = 1;

  const DWORD n = FPort != nullptr ? FPort->InQueue() : 0;

  // The driver may keep more than FReceiveBuffer holds, so the count is taken
  // in blocks that fit; each block is captured before the next one overwrites
  // the buffer, so the capture file gets exactly the drawn bytes, in order.
  DWORD left = n;
  while (left > 0 && FReceiveBuffer != nullptr) {
    const DWORD block = std::min<DWORD>(left, kReceiveBufferSize);
    for (DWORD i = 0; i < block; ++i) {
      FReceiveBuffer[i] = FPort->ReadByte();
      OutputChar(FReceiveBuffer[i], 1);
    }
    CaptureStep(block);
    left -= block;
  }
  if (n > 0) PaintScreen();

  SendStep();

  if (ModemStateChanged()) StatusBar->Invalidate();
  // InQueue above found whether the device is there; the text is rebuilt
  // only when that changed.
  if (FPort != nullptr && FPort->Detached() != FLastDetached) {
    BuildStatusText();
    StatusBar->Invalidate();
  }
  FInTick = 0;
}

// The down-arrow key moves the cursor to the first column of the next row
// (scrolling on the last row); every other key is left to FormKeyPress.
void TMainForm::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
  if (Key != VK_DOWN) return;
  CursorDown();
  CursorToColumn(0);
  ClientArea->update();
}

// A typed character goes to the port as one byte, untranslated, and is shown
// in the local colour when echo is on, whether or not the port is open. A key
// the open port does not take (its device gone, the line full) beeps rather
// than vanish unnoticed.
void TMainForm::FormKeyPress(TObject* Sender, char& Key) {
  if (FPort != nullptr && FPort->IsOpen() && FPort->WriteByte(static_cast<BYTE>(Key)) == 0)
    MessageBeep(kDefaultBeep);
  if (FEcho != 0) {
    OutputChar(static_cast<BYTE>(Key), 0);
    PaintScreen();
  }
}

void TMainForm::FormKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift) {}
