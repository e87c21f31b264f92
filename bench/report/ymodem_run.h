// The YMODEM send side by side: one file sent to lrzsz's rb through a socat
// pair of pseudo-terminals, once from the terminal's own YMODEM sender (its
// real port on one end, a loop that does what the poll tick does for a
// transfer) and once from lrzsz's sb over the same kind of pair. Each run
// lasts from the start until rb has ended with the whole file.
#pragma once

#include <cstddef>
#include <string>

struct YmodemFigures {
  std::string error;  // empty when both runs completed
  double terminalSeconds = 0, sbSeconds = 0;
  bool terminalIdentical = false, sbIdentical = false;
};

YmodemFigures RunYmodemSend(std::size_t bytes);
