// The mouse on the client area: the view's (selection, the wheel, the
// reports a program asks for), but the middle button, which pastes the
// desktop's selection to the port.
#include "app/MainDlg.h"
#include "vcl/clipboard.h"

#include <QGuiApplication>

void TMainForm::ConnectMouse() {
  ClientArea->OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) {
    if (!FView.MouseDown(button, shift, x, y)) PasteText(Clipboard().SelectionText());
  };
  ClientArea->OnMouseMove = [this](TShiftState shift, int x, int y) {
    FView.MouseMove(shift, x, y);
  };
  ClientArea->OnMouseUp = [this](TMouseButton button, TShiftState shift, int x, int y) {
    FView.MouseUp(button, shift, x, y);
  };
  // A double click comes without its keys: they are read from the desktop.
  ClientArea->OnDblClick = [this](int x, int y) {
    FView.DblClick(ShiftStateOf(QGuiApplication::keyboardModifiers()), x, y);
  };
  ClientArea->OnMouseWheel = [this](TShiftState shift, int delta, int x, int y) {
    FView.MouseWheel(shift, delta, x, y);
  };
}
