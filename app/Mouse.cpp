// The mouse on the screen: the left button selects cells (a drag) or a word
// (a double click) and puts the selection on the desktop's selection, the
// middle button pastes that selection, the wheel moves the view.
#include "app/MainDlg.h"
#include "vcl/clipboard.h"

namespace {

constexpr int kWheelNotch = 120;  // the toolkit's units of one notch
constexpr int kWheelRows = 3;     // rows the view moves per notch

}  // namespace

void TMainForm::ClientAreaMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  switch (Button) {
    case mbLeft: {
      // A press starts a new selection, shown once the mouse leaves its cell;
      // a click without a drag just clears the old one.
      const bool shown = FSelection;
      FSelAnchor = FSelExtent = CellAt(X, Y);
      FSelection = false;
      FSelecting = true;
      if (shown) PaintScreen();
      break;
    }
    case mbMiddle:
      PasteText(Clipboard().SelectionText());
      break;
    default:
      break;
  }
}

void TMainForm::ClientAreaMouseMove(TShiftState Shift, int X, int Y) {
  if (!FSelecting) return;
  const TCellPos at = CellAt(X, Y);
  if (at == FSelExtent) return;
  FSelExtent = at;
  FSelection = true;
  PaintScreen();
}

void TMainForm::ClientAreaMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft || !FSelecting) return;
  FSelecting = false;
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
}

void TMainForm::ClientAreaDblClick(int X, int Y) {
  FSelecting = false;
  SelectWord(CellAt(X, Y));
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
  PaintScreen();
}

void TMainForm::ClientAreaMouseWheel(TShiftState Shift, int WheelDelta) {
  // Fine-grained wheels report parts of a notch; they add up to whole steps.
  FWheelRest += WheelDelta;
  const int notches = FWheelRest / kWheelNotch;
  FWheelRest -= notches * kWheelNotch;
  if (notches != 0) ScrollView(notches * kWheelRows);
}
