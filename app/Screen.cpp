// The window's screen operations, as the system names them: the view
// (screen/TerminalView.h) paints, places and shows the caret.
#include "app/MainDlg.h"

void TMainForm::PlaceCaret() {
  FView.PlaceCaret();
}

void TMainForm::PaintScreen() {
  FView.PaintScreen();
}

void TMainForm::FormPaint(TObject* Sender) {
  PaintScreen();
}

void TMainForm::UpdateScreenClick(TObject* Sender) {
  PaintScreen();
}

void TMainForm::CaretOff() {
  FView.CaretOff();
}

void TMainForm::CaretOn() {
  FView.CaretOn();
}
