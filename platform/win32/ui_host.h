// The desktop services behind MessageBeep, MessageBoxA, Sleep and the caret.
// By default they reach the real desktop (Qt); a test installs a recording host
// (platform/testing) that answers message boxes at once and sleeps not at all.
#pragma once

#include <windows.h>

#include <string>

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

}  // namespace win32
