// The desktop services behind MessageBeep, MessageBoxA, Sleep and the caret.
// By default they reach the real desktop (Qt); a test installs a recording host
// (platform/testing) that answers message boxes at once and sleeps not at all.
#pragma once

#include <windows.h>

#include <string>

class QMessageBox;
class QString;

namespace win32 {

class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual void Beep(UINT type) = 0;
  // Returns IDOK when the box was closed.
  virtual int ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                          UINT flags) = 0;
  virtual void Sleep(DWORD milliseconds) = 0;
  // Every caret call as it was made ("CreateCaret", "ShowCaret", ...), with its
  // arguments and result; the caret itself works the same with any host.
  virtual void CaretCall(const char* call, int a, int b, BOOL result) {
    (void)call, (void)a, (void)b, (void)result;
  }
  // Lets a test make GetTextMetricsA fail.
  virtual bool FailTextMetrics() { return false; }
};

// nullptr restores the desktop host. The host is not owned.
void SetUiHost(UiHost* host);
UiHost& CurrentUiHost();

// What the desktop's message box shows: the Windows-1252 text as characters,
// each "\n\r" as one line break, everything else unchanged.
QString MessageBoxText(const std::string& text);

// Sets up the desktop's box for MessageBoxA: the flag's icon (0x10 critical,
// 0x30 warning, 0x40 information, none otherwise), caption, text, one OK
// button; modal to the owner's window, or to the application without owner.
void ConfigureMessageBox(QMessageBox& box, HWND owner, const std::string& text,
                         const std::string& caption, UINT flags);

}  // namespace win32
