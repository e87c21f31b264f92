// The window's screen operations, as the system names them: the view
// (screen/TerminalView.h) paints, places and shows the caret; the replies of
// its screens go to the open port.
#include "app/MainDlg.h"

void TMainForm::SendReply(const char* bytes, std::size_t count) {
  if (FPort == nullptr || !FPort->IsOpen() || count == 0) return;
  FPort->Write(static_cast<DWORD>(count), bytes);
}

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
