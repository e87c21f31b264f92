// A script's expect over a flood, beside a capture of the same flood: the
// program runs headless on a pseudo-terminal twice, once with a script that
// waits in expect for a line after the flood (and answers "ok" when it
// matched), once capturing the flood while its script only sleeps. Each
// child's processor time is read when it has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScriptFigures {
  std::string error;  // empty when both runs completed
  double expectCpuSeconds = 0, captureCpuSeconds = 0;
  double matchLatencyMs = -1;  // from the last line written to the script's "ok"
  bool captureComplete = false;
};

// program: the terminal; feed: what the flood repeats (no "END OF FLOOD" in it).
ScriptFigures RunScriptFlood(const std::string& program, const std::vector<std::uint8_t>& feed,
                             std::size_t bytes);
