// The host behind the calls of windows.h that reach the user or pause the
// thread but need no window: MessageBeep, MessageBoxA and Sleep. These are
// the platform's core part, so that what runs without a desktop (a session
// on its own, the tools) still has them. The desktop's host (win32/ui_host.h)
// takes over when the program chooses it; a test installs a recording host
// (platform/testing) that answers boxes at once and sleeps not at all.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  virtual void Beep(UINT type) = 0;
  // Returns IDOK when the box was closed.
  virtual int ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                          UINT flags) = 0;
  virtual void Sleep(DWORD milliseconds) = 0;
};

// nullptr restores the host without a desktop: no beep, a box's caption and
// text on standard error (each "\n\r" a line break), answered at once, and
// real sleeps. The host is not owned.
void SetServiceHost(ServiceHost* host);
ServiceHost& CurrentServiceHost();

}  // namespace win32
