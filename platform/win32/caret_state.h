// A look at the thread's caret: where it stands, its hide count, whether
// the bar's last paint drew it and whether it blinks.
#pragma once

#include <windows.h>

namespace win32 {

struct CaretInfo {
  bool exists = false;
  bool visible = false;  // hide count 0 (whether the blink phase draws it or not)
  int x = 0, y = 0, width = 0, height = 0;
  HWND window = nullptr;
  int hideCount = 0;
  bool drawn = false;     // whether the bar's last paint drew it (the blink phase as seen)
  bool blinking = false;  // its blink timer runs
};

// The caret as it stands; exists is false when there is none (also after its
// window was destroyed).
CaretInfo QueryCaret();

}  // namespace win32
