/*
 * Returns now before adding the step: from 0 with a step of 10, readings give 0, 10, 20.
 */
#include "testing/stepping_clock.h"

#include "win32/tick_count.h"

namespace testing_seams {

SteppingClock::SteppingClock(DWORD step) : step(step) {
  win32::SetTickSource([this] {
    ++readings;
    const DWORD reading = now;
    now += this->step;
    return reading;
  });
}

SteppingClock::~SteppingClock() {
  win32::SetTickSource(nullptr);
}

}  // namespace testing_seams
