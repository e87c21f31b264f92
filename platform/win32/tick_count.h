// The clock behind GetTickCount, and the seam through which tests replace it.
#pragma once

#include <windows.h>

#include <functional>

namespace win32 {

// GetTickCount reads source from now on; an empty function restores the
// monotonic clock. Set from the thread that reads the clock (a test's).
void SetTickSource(std::function<DWORD()> source);

}  // namespace win32
