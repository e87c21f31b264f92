// The timestamped text log on the port: each received block goes to it with
// the local time it arrived, beside the byte-exact capture. A file it cannot
// write stops it rather than leave holes in it.
#include "session/PortSession.h"

#include <cstdio>

bool TPortSession::StartTextLog(const char* path, TTextLog::TLogMode mode) {
  if (!FTextLog.Start(path, mode)) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "Cannot write the text log to %s.", path);
    FHost.Failure("Error", text);
    return false;
  }
  FHost.RunningChanged(rnTextLog);
  return true;
}

// A last line the file refuses is said, like a block it refuses.
void TPortSession::StopTextLog() {
  if (!FTextLog.Running()) return;
  if (!FTextLog.Stop()) {
    ShowTransferText(QStringLiteral("Text log error"));
    FHost.Bell();
  }
  FHost.RunningChanged(rnTextLog);
}

void TPortSession::TextLogStep(const BYTE* bytes, DWORD n) {
  if (!FTextLog.Running() || n == 0) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (FTextLog.Write(bytes, n, now)) return;
  // A full disk: the log stops rather than go on with holes in it.
  FTextLog.Stop();
  FHost.RunningChanged(rnTextLog);
  ShowTransferText(QStringLiteral("Text log error"));
  FHost.Bell();
}
