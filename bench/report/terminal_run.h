// The terminal's side of the report: the real window, offscreen, in a child
// process of its own (terminal_child.h), its COM2 mapped to a pseudo-terminal
// the report feeds, capturing to a file, its timer driven by Qt's event loop
// as in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TerminalFigures {
  std::string error;  // empty when the run completed
  // Receiving the feed with capture on.
  double cpuSeconds = 0, wallSeconds = 0;
  bool identical = false;
  double bytesPerReadCall = 0;  // bytes per read call of the port's reader thread
  // The flood that follows, with keys typed meanwhile.
  std::vector<double> keyLatencyMs;
  double longestTickMs = 0, longestEventMs = 0;  // over feed and flood
  bool floodIdentical = false;
  long peakRssKiB = 0;
  long rssGrowthKiB = 0;  // from the flood's first fifth to its end
};

// portFor, when given, turns the pseudo-terminal's slave into the [PORTS]
// value of COM2 (a network path to a bridge in front of the slave, which the
// caller runs); without it COM2 is the slave itself. settingsLines go into
// the settings file's [SETTINGS] ("PLOT=1\n").
TerminalFigures RunTerminal(const std::string& self, const std::vector<std::uint8_t>& feed,
                            std::size_t floodBytes,
                            const std::function<std::string(const std::string&)>& portFor = {},
                            const std::string& settingsLines = std::string());
