#include "app/FormLink.h"

#include "app/MainDlg.h"

void TFormLink::SendReply(const char* bytes, std::size_t count) {
  FForm.SendReply(bytes, count);
}

void TFormLink::ViewMoved() {
  FForm.StatusBar->Invalidate();
}
