// The desktop services behind the caret calls and GetTextMetricsA, and, as
// the service host (win32/service_host.h), behind MessageBeep, MessageBoxA
// and Sleep. By default they reach the real desktop (Qt) once the program
// chose it (UseDesktopHost); a test installs a recording host
// (platform/testing) that answers message boxes at once, sleeps not at all
// and looks at each caret call on its way.
#pragma once

#include <windows.h>

#include "win32/service_host.h"

#include <string>

class QFont;
class QMessageBox;
class QString;

namespace win32 {

class UiHost : public ServiceHost {
 public:
  // The caret calls of windows.h, with their meanings there. These defaults
  // are the thread's one caret (caret.cpp), the same for every host; a host
  // that overrides one hands the call on to it.
  virtual BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
  virtual BOOL DestroyCaret();
  virtual BOOL SetCaretPos(int x, int y);
  virtual BOOL ShowCaret(HWND window);
  virtual BOOL HideCaret(HWND window);
  virtual BOOL RestartCaretBlink();

  // Measures a font for GetTextMetricsA. The default takes height, ascent,
  // descent, leading and the average and widest character from QFontMetrics
  // and never fails; a host that answers false (the font cannot be measured)
  // leaves *metrics alone.
  virtual bool TextMetrics(const QFont& font, TEXTMETRICA* metrics);
};

// nullptr restores the desktop host, for the services too. The host is not
// owned.
void SetUiHost(UiHost* host);
UiHost& CurrentUiHost();
// The desktop's host for every call, the services included: what a program
// with a window chooses first.
void UseDesktopHost();

// What the desktop's message box shows: the Windows-1252 text as characters,
// each "\n\r" as one line break, everything else unchanged.
QString MessageBoxText(const std::string& text);

// Sets up the desktop's box for MessageBoxA: the flag's icon (0x10 critical,
// 0x30 warning, 0x40 information, none otherwise), caption, text, one OK
// button; modal to the owner's window, or to the application without owner.
void ConfigureMessageBox(QMessageBox& box, HWND owner, const std::string& text,
                         const std::string& caption, UINT flags);

}  // namespace win32
