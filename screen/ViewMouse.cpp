// TTerminalView: the mouse on the screen. The left button selects cells (a
// drag) or a word (a double click) and puts the selection on the desktop's
// selection, the wheel moves the view. While a program in the terminal
// emulation asks for mouse reports, the buttons, the wheel and the motion it
// asked for go to it as reports instead, unless Shift is held: Shift with the
// mouse still selects.
#include "screen/TerminalView.h"
#include "vcl/clipboard.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int kWheelNotch = 120;  // the toolkit's units of one notch
constexpr int kWheelRows = 3;     // rows the view moves per notch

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

bool TTerminalView::MouseReporting(TShiftState shift) const {
  return FScreen->WantsMouse() && FViewOffset == 0 && (shift & ssShift) == 0;
}

// Button 0 reports a motion.
void TTerminalView::ReportMouse(int button, bool pressed, TShiftState shift, int x, int y) {
  const TCellPos at = CellAt(x, y);
  const int row = static_cast<int>(at.line - FScrollback.Pushed());
  const std::string bytes = button == 0
                                ? FScreen->MouseMove(row, at.column, shift)
                                : FScreen->MouseButton(row, at.column, button, pressed, shift);
  if (!bytes.empty()) FHost.SendReply(bytes.data(), bytes.size());
}

bool TTerminalView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (MouseReporting(shift)) {
    ReportMouse(ReportButton(button), true, shift, x, y);
    return true;
  }
  switch (button) {
    case mbLeft: {
      // A press starts a new selection, shown once the mouse leaves its cell;
      // a click without a drag just clears the old one.
      const bool shown = FSelection;
      FSelAnchor = FSelExtent = CellAt(x, y);
      FSelection = false;
      FSelecting = true;
      if (shown) PaintScreen();
      return true;
    }
    case mbMiddle:
      return false;
    default:
      return true;
  }
}

void TTerminalView::MouseMove(TShiftState shift, int x, int y) {
  if (!FSelecting) {
    if (MouseReporting(shift)) ReportMouse(0, false, shift, x, y);
    return;
  }
  const TCellPos at = CellAt(x, y);
  if (at == FSelExtent) return;
  FSelExtent = at;
  FSelection = true;
  PaintScreen();
}

void TTerminalView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!FSelecting && MouseReporting(shift)) {
    ReportMouse(ReportButton(button), false, shift, x, y);
    return;
  }
  if (button != mbLeft || !FSelecting) return;
  FSelecting = false;
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
}

void TTerminalView::DblClick(TShiftState shift, int x, int y) {
  // A program that takes the mouse gets a second click.
  if (MouseReporting(shift)) {
    ReportMouse(1, true, shift, x, y);
    return;
  }
  FSelecting = false;
  SelectWord(CellAt(x, y));
  if (FSelection) Clipboard().SetSelectionText(SelectedText());
  PaintScreen();
}

void TTerminalView::MouseWheel(TShiftState shift, int wheelDelta) {
  // Fine-grained wheels report parts of a notch; they add up to whole steps.
  FWheelRest += wheelDelta;
  const int notches = FWheelRest / kWheelNotch;
  FWheelRest -= notches * kWheelNotch;
  // To a program that takes the mouse each notch is a press of button 4 (up)
  // or 5 (down), at the middle of the screen.
  if (MouseReporting(shift)) {
    const int x = ScreenLeft() + FCellWidth * (FScreen->Columns() / 2),
              y = FCellHeight * (FLines / 2 + 1);
    for (int i = 0; i < std::abs(notches); ++i) ReportMouse(notches > 0 ? 4 : 5, true, shift, x, y);
    return;
  }
  if (notches != 0) ScrollView(notches * kWheelRows);
}
