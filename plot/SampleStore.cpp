#include "plot/SampleStore.h"

namespace {

// When the newest time passes kRebaseAt, the start moves on by kRebaseBy.
constexpr std::uint32_t kRebaseAt = 0xF0000000u;  // 46.6 days
constexpr std::uint32_t kRebaseBy = 0x80000000u;  // 24.9 days

}  // namespace

TSampleStore::TSampleStore(std::size_t capacity) : FCapacity(capacity) {
  for (TSampleRing& ring : FRings) ring.Reset(capacity);
}

void TSampleStore::PlotLine(const TPlotLine& line, std::int64_t arrivedMs) {
  if (!FStarted) {
    FStarted = true;
    FStartMs = arrivedMs;
  }
  std::int64_t time = arrivedMs - FStartMs;
  if (time >= kRebaseAt) {
    for (TSampleRing& ring : FRings) ring.Rebase(kRebaseBy);
    FStartMs += kRebaseBy;
    FNewest = FNewest > kRebaseBy ? FNewest - kRebaseBy : 0;
    time -= kRebaseBy;
  }
  // A clock that stepped back (or far forward) is held to the rings' order.
  if (time < FNewest) time = FNewest;
  if (time >= kRebaseAt) time = kRebaseAt - 1;
  FNewest = static_cast<std::uint32_t>(time);
  for (int k = 0; k < kPlotMaxSeries; ++k) {
    if ((line.present & (1u << k)) == 0) continue;
    FRings[k].Push(line.values[k], FNewest, FLineTag);
    if (k >= FSeriesInUse) FSeriesInUse = k + 1;
  }
  ++FLineTag;
  ++FGeneration;
}

void TSampleStore::Reset(std::size_t capacity) {
  for (TSampleRing& ring : FRings) ring.Reset(capacity);
  FCapacity = capacity;
  FSeriesInUse = 0;
  FStarted = false;
  FStartMs = 0;
  FNewest = 0;
  FLineTag = 0;
  ++FGeneration;
}

std::size_t TSampleStore::Bytes() const {
  std::size_t bytes = 0;
  for (const TSampleRing& ring : FRings) bytes += ring.Bytes();
  return bytes;
}
