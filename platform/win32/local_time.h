// The clock behind GetLocalTime, and the seam through which tests replace it.
#pragma once

#include <windows.h>

#include <functional>

namespace win32 {

// GetLocalTime reads source from now on; an empty function restores the
// real-time clock. Set from the thread that reads the clock (a test's).
void SetLocalTimeSource(std::function<SYSTEMTIME()> source);

}  // namespace win32
