// libFuzzer target: arbitrary bytes through the plot's line parser. The first
// byte chooses where the stream is cut into blocks (1 to 256 bytes each), the
// rest is the stream. Cut or whole, the lines and names must be the same;
// every value is finite, in one of at most sixteen series that are counted.
#include "plot/PlotLineParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Lines : TPlotLineSink {
  void PlotLine(const TPlotLine& line, std::int64_t) override {
    Check(line.present != 0);
    for (int k = 0; k < kPlotMaxSeries; ++k)
      if (line.present & (1u << k)) Check(std::isfinite(line.values[k]));
    seen.push_back(line.present);
    for (int k = 0; k < kPlotMaxSeries; ++k) {
      double value = (line.present & (1u << k)) ? line.values[k] : 0;
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      seen.push_back(bits);
    }
  }
  std::vector<std::uint64_t> seen;
};

std::string Names(const TPlotLineParser& parser) {
  std::string names;
  for (int k = 0; k < parser.SeriesCount(); ++k) names += std::string(parser.SeriesName(k)) + '\n';
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = data[0] + 1u;
  TPlotLineParser cut, whole;
  Lines cutLines, wholeLines;
  for (std::size_t at = 1; at < size; at += block)
    cut.Feed(data + at, size - at < block ? size - at : block, 0, cutLines);
  whole.Feed(data + 1, size - 1, 0, wholeLines);
  Check(cutLines.seen == wholeLines.seen);
  Check(Names(cut) == Names(whole));
  Check(cut.SeriesCount() <= kPlotMaxSeries);
  for (std::size_t i = 0; i < cutLines.seen.size(); i += kPlotMaxSeries + 1)
    Check(cutLines.seen[i] < (1u << cut.SeriesCount()));
  return 0;
}
