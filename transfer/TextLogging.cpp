// The timestamped text log in the window: "Text log..." at the end of the
// Transfer menu starts it (an existing file is appended to or replaced, as
// the user chooses) and then reads "Stop text log"; TEXTLOG= of the settings
// starts it at start. Each received block goes to it with the local time it
// arrived, beside the byte-exact capture.
#include "app/MainDlg.h"

#include <QAction>
#include <QFile>

#include <cstdio>

void TMainForm::TextLog1Click(TObject* Sender) {
  if (FTextLog.Running()) {
    StopTextLog();
    return;
  }
  FView.WithoutCaret([this] {
    TextLogDialog.Options = ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing;
    if (!TextLogDialog.Execute()) return;
    const QByteArray path = QFile::encodeName(TextLogDialog.FileName);
    TTextLog::TLogMode mode = TTextLog::lmAppend;
    if (GetFileAttributesA(path.constData()) != INVALID_FILE_ATTRIBUTES) {
      switch (AskExistingLog(TextLogDialog.FileName)) {
        case efAppend:
          break;
        case efReplace:
          mode = TTextLog::lmOverwrite;
          break;
        case efCancel:
          return;
      }
    }
    StartTextLog(path.constData(), mode);
  });
}

bool TMainForm::StartTextLog(const char* path, TTextLog::TLogMode mode) {
  if (!FTextLog.Start(path, mode)) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "Cannot write the text log to %s.", path);
    MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
    return false;
  }
  TextLog1->setText(QStringLiteral("Stop text log"));
  return true;
}

// A last line the file refuses is said, like a block it refuses.
void TMainForm::StopTextLog() {
  if (!FTextLog.Running()) return;
  if (!FTextLog.Stop()) {
    StatusBar->SetPanelText(spTransfer, QStringLiteral("Text log error"));
    MessageBeep(kDefaultBeep);
  }
  TextLog1->setText(QStringLiteral("Text log..."));
}

void TMainForm::TextLogStep(const BYTE* bytes, DWORD n) {
  if (!FTextLog.Running() || n == 0) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (FTextLog.Write(bytes, n, now)) return;
  // A full disk: the log stops rather than go on with holes in it.
  FTextLog.Stop();
  TextLog1->setText(QStringLiteral("Text log..."));
  StatusBar->SetPanelText(spTransfer, QStringLiteral("Text log error"));
  MessageBeep(kDefaultBeep);
}

// TEXTLOG= names the file; a relative name lies beside the settings file.
void TMainForm::StartTextLogOfSettings(const char* settingsPath) {
  char name[MAX_PATH] = {};
  GetPrivateProfileStringA("SETTINGS", "TEXTLOG", "", name, MAX_PATH, settingsPath);
  if (name[0] == '\0') return;
  std::string path = name;
  if (name[0] != '/') {
    const std::string settings = settingsPath;
    path = settings.substr(0, settings.rfind('/') + 1) + name;
  }
  StartTextLog(path.c_str(), TTextLog::lmAppend);
}
