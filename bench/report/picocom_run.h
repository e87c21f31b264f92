// picocom's side of the report: picocom on a pseudo-terminal of its own (its
// terminal output drained as a terminal window would take it), logging what
// it receives to a file, fed the same way as the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PicocomFigures {
  std::string error;  // empty when the run completed
  double cpuSeconds = 0, wallSeconds = 0;
  bool identical = false;
};

PicocomFigures RunPicocom(const std::vector<std::uint8_t>& feed);
