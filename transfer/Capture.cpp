// Capturing to a file: the command that starts and stops a capture, and the
// capture step of the poll tick that appends the tick's received bytes.
#include "app/MainDlg.h"

#include <algorithm>

void TMainForm::ReceFileBtnClick(TObject* Sender) {
  if (FCaptureFile != INVALID_HANDLE_VALUE) {
    StopCapture();
    return;
  }
  FView.WithoutCaret([this] {
    // An existing file is asked about after the dialog: appending to it is
    // as likely a wish as replacing it.
    OpenReceFile.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;
    if (!OpenReceFile.Execute()) return;
    const QByteArray path = OpenReceFile.FileName.toLocal8Bit();
    TExistingFile existing = efReplace;
    if (GetFileAttributesA(path.constData()) != INVALID_FILE_ATTRIBUTES)
      existing = AskExistingFile(OpenReceFile.FileName);
    if (existing == efCancel) return;
    OpenCaptureFile(path.constData(), existing);
  });
}

void TMainForm::OpenCaptureFile(const char* path, TExistingFile existing) {
  // The lock comes with the open, so an appended file is never emptied and
  // a replaced one only once it is ours.
  FCaptureFile = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             existing == efAppend ? OPEN_ALWAYS : CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FCaptureFile != INVALID_HANDLE_VALUE && existing == efAppend) {
    LONG high = 0;  // a file past 4 GiB is appended to as well
    if (SetFilePointer(FCaptureFile, 0, &high, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS) {
      CloseHandle(FCaptureFile);
      FCaptureFile = INVALID_HANDLE_VALUE;
    }
  }
  if (FCaptureFile == INVALID_HANDLE_VALUE) {
    MessageBeep(kDefaultBeep);
    return;
  }
  FCaptureName = BaseName(path);
  FCapturedBytes = 0;
  ReceFileBtn->SetFontColor(clYellow);
  ReceFileBtn->SetCaption(QStringLiteral("Stop receiving: ") + FCaptureName);
}

void TMainForm::StopCapture() {
  if (FCaptureFile == INVALID_HANDLE_VALUE) return;
  if (!CloseHandle(FCaptureFile)) {
    // The capture still counts as running; the next tick writes again.
    MessageBeep(kDefaultBeep);
    return;
  }
  FCaptureFile = INVALID_HANDLE_VALUE;
  ReceFileBtn->SetFontColor(clBlack);
  ReceFileBtn->SetCaption(QStringLiteral("Receive to file"));
  ReceFileBtn->Repaint();
}

void TMainForm::CaptureStep(DWORD n) {
  if (FCaptureFile == INVALID_HANDLE_VALUE || n == 0) return;
  DWORD written = 0;
  const DWORD count = std::min(n, static_cast<DWORD>(kReceiveBufferSize));
  if (!WriteFile(FCaptureFile, FReceiveBuffer.get(), count, &written, nullptr)) {
    StopCapture();
    StatusBar->SetPanelText(spTransfer, QStringLiteral("Receive Error"));
    MessageBeep(kDefaultBeep);
    return;
  }
  FCapturedBytes += count;
}
