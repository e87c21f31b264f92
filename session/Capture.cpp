// Capturing to a file: starting and stopping a capture, and the capture step
// of the poll tick that appends the tick's received bytes.
#include "session/PortSession.h"

#include <algorithm>

bool TPortSession::OpenCaptureFile(const char* path, bool append) {
  // The lock comes with the open, so an appended file is never emptied and
  // a replaced one only once it is ours.
  FCaptureFile = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FCaptureFile != INVALID_HANDLE_VALUE && append) {
    LONG high = 0;  // a file past 4 GiB is appended to as well
    if (SetFilePointer(FCaptureFile, 0, &high, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS) {
      CloseHandle(FCaptureFile);
      FCaptureFile = INVALID_HANDLE_VALUE;
    }
  }
  if (FCaptureFile == INVALID_HANDLE_VALUE) {
    FHost.Bell();
    return false;
  }
  FCaptureName = BaseName(path);
  FCapturedBytes = 0;
  FHost.RunningChanged(rnCapture);
  return true;
}

void TPortSession::StopCapture() {
  if (FCaptureFile == INVALID_HANDLE_VALUE || !CloseFile(FCaptureFile)) return;
  FHost.RunningChanged(rnCapture);
}

// A file that would not close still counts as running: a later command or
// step tries again, and the next tick goes on writing a capture.
bool TPortSession::CloseFile(HANDLE& file) {
  if (!CloseHandle(file)) {
    FHost.Bell();
    return false;
  }
  file = INVALID_HANDLE_VALUE;
  return true;
}

void TPortSession::CaptureStep(DWORD n) {
  if (FCaptureFile == INVALID_HANDLE_VALUE || n == 0) return;
  DWORD written = 0;
  const DWORD count = std::min(n, static_cast<DWORD>(kReceiveBufferSize));
  if (!WriteFile(FCaptureFile, FReceiveBuffer.get(), count, &written, nullptr)) {
    StopCapture();
    ShowTransferText(QStringLiteral("Receive Error"));
    FHost.Bell();
    return;
  }
  FCapturedBytes += count;
}
