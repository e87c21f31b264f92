// The idle run: the terminal's real window on an X server of the report's own
// (Xvfb), given the keyboard focus as a user's click would (xdotool
// windowfocus), its COM2 on a quiet pseudo-terminal. Once the first seconds
// are over (the caret's blink has timed out by then), how often the terminal's
// threads wake and how much processor time it and the X server take.
#pragma once

#include <string>

struct IdleFigures {
  std::string error;              // empty when the run completed
  double wakeups = -1;            // per second, all the terminal's threads
  double windowWakeups = -1;      // per second, of which the window's thread
  double cpuPercent = -1;         // of one core, the terminal
  double xServerCpuPercent = -1;  // of one core, the X server meanwhile
};

// settleSeconds after the window became the active one, the figures are
// measured over seconds.
IdleFigures RunIdle(const std::string& self, int settleSeconds, int seconds);
