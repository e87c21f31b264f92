// TMainForm as the host of its screens: bytes fed to the screens, the rows
// that leave the shown screen's top kept in the scrollback, the caret at its
// cursor, the emulation's replies sent to the port and its bell sounded.
#include "app/MainDlg.h"

#include <algorithm>

namespace {

// Received bytes with a CR ahead of each LF: the implicit CR for a back end
// that has no such mode of its own.
void FeedWithImplicitCr(TTerminalBackend& screen, const BYTE* bytes, std::size_t count,
                        int received) {
  static const BYTE kCr = '\r';
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\n') continue;
    screen.Feed(bytes + from, i - from, received);
    screen.Feed(&kCr, 1, received);
    from = i;
  }
  screen.Feed(bytes + from, count - from, received);
}

}  // namespace

// The fields are the modes: a setting changed anywhere applies from the next
// block on. While the emulation runs, the text screen is its hex view and
// carries out no sequences.
void TMainForm::ApplyScreenModes() {
  FTextScreen.FLines = FLines;
  FTextScreen.FHex = FHex;
  FTextScreen.FAnsi = FVtermScreen != nullptr ? 0 : FAnsi;
  FTextScreen.FImplicitCR = FImplicitCR ? 1 : 0;
  if (FVtermScreen != nullptr) FVtermScreen->SetRows(FLines);
}

void TMainForm::FeedScreen(const BYTE* bytes, std::size_t count, int received) {
  ApplyScreenModes();
  if (received != 0) BeginRowTimes();
  if (FVtermScreen == nullptr) {
    FTextScreen.Feed(bytes, count, received);
  } else {
    // The hex view shows what comes while the emulator goes on being fed, so
    // that leaving it shows the program's screen as it is by then.
    if (FHex != 0) FTextScreen.Feed(bytes, count, received);
    if (FImplicitCR && received != 0)
      FeedWithImplicitCr(*FVtermScreen, bytes, count, received);
    else
      FVtermScreen->Feed(bytes, count, received);
    ClientArea->setMouseTracking(FVtermScreen->MouseMode() == TVtermScreen::mmMove);
  }
  if (received != 0) EndRowTimes();
}

void TMainForm::EchoNewLine() {
  ApplyScreenModes();
  if (FVtermScreen != nullptr) {
    const BYTE newLine[] = {'\r', '\n'};
    FVtermScreen->Feed(newLine, sizeof newLine, 0);
  }
  if (FVtermScreen == nullptr || FHex != 0) FTextScreen.CursorToNextLine();
}

void TMainForm::PlaceCaret() {
  const TCursor cursor = FScreen->Cursor();
  SetCaretPos(ScreenLeft() + cursor.column * FCellWidth, FCellHeight + cursor.row * FCellHeight);
}

void TMainForm::ShowScreen(TTerminalBackend* screen) {
  FScreen = screen;
  CursorMoved(*screen);
  PaintScreen();
}

TCell* TMainForm::RowScrollingOff(const TTerminalBackend& screen) {
  // Only the rows of the screen shown are kept. A view that is back moves
  // with the rows, so it goes on showing the same ones.
  if (&screen != FScreen) return nullptr;
  TCell* slot = FScrollback.PushSlot(RowLeavingTime());
  if (FViewOffset > 0) FViewOffset = std::min(FViewOffset + 1, FScrollback.Count());
  return slot;
}

// The caret follows the cursor; while the program hides the cursor the
// window gives the caret up, as it does while the view is back.
void TMainForm::CursorMoved(const TTerminalBackend& screen) {
  if (&screen != FScreen) return;
  const bool shown = screen.Cursor().visible;
  if (shown == FCursorShown) {
    PlaceCaret();
    return;
  }
  FCursorShown = shown;
  if (!shown) {
    DropCaret();
  } else if (FActive) {
    CreateCaretAtCursor();
  }
}

void TMainForm::Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) {
  SendReply(bytes, count);
}

void TMainForm::SendReply(const char* bytes, std::size_t count) {
  if (FPort == nullptr || !FPort->IsOpen() || count == 0) return;
  FPort->Write(static_cast<DWORD>(count), bytes);
}

void TMainForm::Bell(const TTerminalBackend& screen) {
  MessageBeep(kDefaultBeep);
}
