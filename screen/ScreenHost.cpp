// TMainForm as the host of its screens: bytes fed to the screen shown, the
// rows that leave its top kept in the scrollback, the caret at its cursor.
#include "app/MainDlg.h"

#include <algorithm>

// The fields are the modes: a setting changed anywhere applies from the next
// block on.
void TMainForm::ApplyScreenModes() {
  FTextScreen.FLines = FLines;
  FTextScreen.FHex = FHex;
  FTextScreen.FAnsi = FAnsi;
}

void TMainForm::FeedScreen(const BYTE* bytes, std::size_t count, int received) {
  ApplyScreenModes();
  FScreen->Feed(bytes, count, received);
}

void TMainForm::EchoNewLine() {
  ApplyScreenModes();
  FTextScreen.CursorToNextLine();
}

void TMainForm::PlaceCaret() {
  const TCursor cursor = FScreen->Cursor();
  SetCaretPos(FCellWidth + cursor.column * FCellWidth, FCellHeight + cursor.row * FCellHeight);
}

TCell* TMainForm::RowScrollingOff(const TTerminalBackend& screen) {
  // Only the rows of the screen shown are kept. A view that is back moves
  // with the rows, so it goes on showing the same ones.
  if (&screen != FScreen) return nullptr;
  TCell* slot = FScrollback.PushSlot();
  if (FViewOffset > 0) FViewOffset = std::min(FViewOffset + 1, FScrollback.Count());
  return slot;
}

void TMainForm::CursorMoved(const TTerminalBackend& screen) {
  if (&screen == FScreen) PlaceCaret();
}

void TMainForm::Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) {}

void TMainForm::Bell(const TTerminalBackend& screen) {}
