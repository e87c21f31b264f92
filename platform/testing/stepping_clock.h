// A clock for tests: while it lives, GetTickCount reads now, and every reading
// moves now on by step milliseconds. A step of 0 stops time; a step of 10
// makes each reading look as if 10 ms had passed since the last one.
// Installs itself on construction and gives the monotonic clock back on
// destruction.
#pragma once

#include <windows.h>

namespace testing_seams {

class SteppingClock {
 public:
  explicit SteppingClock(DWORD step = 0);
  ~SteppingClock();
  SteppingClock(const SteppingClock&) = delete;
  SteppingClock& operator=(const SteppingClock&) = delete;

  DWORD now = 0;
  DWORD step;
  int readings = 0;  // GetTickCount calls so far
};

}  // namespace testing_seams
