// The mouse on the screen: the left button selects cells (a drag) or a word
// (a double click) and puts the selection on the desktop's selection, the
// middle button pastes that selection, the wheel moves the view. While a
// program in the terminal emulation asks for mouse reports, the buttons, the
// wheel and the motion it asked for go to it as reports instead, unless Shift
// is held: Shift with the mouse still selects and pastes.
#include "app/MainDlg.h"
#include "vcl/clipboard.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace {

constexpr int kWheelNotch = 120;  // the toolkit's units of one notch
constexpr int kWheelRows = 3;     // rows the view moves per notch

}  // namespace

namespace {

// The report's button number of a mouse button: 1 left, 2 middle, 3 right.
int ReportButton(TMouseButton button) {
  switch (button) {
    case mbLeft:
      return 1;
    case mbMiddle:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

bool TMainForm::MouseReporting(TShiftState shift) const {
  return FVtermScreen != nullptr && FScreen == FVtermScreen.get() && FViewOffset == 0 &&
         FVtermScreen->MouseMode() != TVtermScreen::mmNone && (shift & ssShift) == 0;
}

// Button 0 reports a motion.
void TMainForm::ReportMouse(int button, bool pressed, TShiftState shift, int x, int y) {
  const TCellPos at = CellAt(x, y);
  const int row = static_cast<int>(at.line - FScrollback.Pushed());
  const std::string bytes = button == 0
                                ? FVtermScreen->MouseMove(row, at.column, shift)
                                : FVtermScreen->MouseButton(row, at.column, button, pressed, shift);
  SendReply(bytes.data(), bytes.size());
}

void TMainForm::ClientAreaMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (MouseReporting(Shift)) {
    ReportMouse(ReportButton(Button), true, Shift, X, Y);
    return;
  }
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
  if (!FSelecting) {
    if (MouseReporting(Shift)) ReportMouse(0, false, Shift, X, Y);
    return;
  }
  const TCellPos at = CellAt(X, Y);
  if (at == FSelExtent) return;
  FSelExtent = at;
  FSelection = true;
  PaintScreen();
}

void TMainForm::ClientAreaMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FSelecting && MouseReporting(Shift)) {
    ReportMouse(ReportButton(Button), false, Shift, X, Y);
    return;
  }
  if (Button != mbLeft || !FSelecting) return;
  FSelecting = false;
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
}

void TMainForm::ClientAreaDblClick(int X, int Y) {
  // A program that takes the mouse gets a second click.
  const TShiftState shift = ShiftStateOf(QGuiApplication::keyboardModifiers());
  if (MouseReporting(shift)) {
    ReportMouse(1, true, shift, X, Y);
    return;
  }
  FSelecting = false;
  SelectWord(CellAt(X, Y));
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
  PaintScreen();
}

void TMainForm::ClientAreaMouseWheel(TShiftState Shift, int WheelDelta) {
  // To a program that takes the mouse each notch is a press of button 4 (up)
  // or 5 (down), at the middle of the screen.
  if (MouseReporting(Shift)) {
    FWheelRest += WheelDelta;
    const int notches = FWheelRest / kWheelNotch;
    FWheelRest -= notches * kWheelNotch;
    const int x = ScreenLeft() + FCellWidth * (kColumns / 2), y = FCellHeight * (FLines / 2 + 1);
    for (int i = 0; i < std::abs(notches); ++i) ReportMouse(notches > 0 ? 4 : 5, true, Shift, x, y);
    return;
  }
  // Fine-grained wheels report parts of a notch; they add up to whole steps.
  FWheelRest += WheelDelta;
  const int notches = FWheelRest / kWheelNotch;
  FWheelRest -= notches * kWheelNotch;
  if (notches != 0) ScrollView(notches * kWheelRows);
}
