/*
 * Keeps the samples in a circle of slots, starting at FStart and FSize long, spread over chunks
 * allocated when first reached. Push relies on rising times, which let FirstAtOrAfter search by
 * halves; Rebase uses that search.
 */
#include "plot/SampleRing.h"

void TSampleRing::Push(double value, std::uint32_t time, std::uint16_t tag) {
  if (FCapacity == 0) return;
  ++FTotal;
  std::size_t slot;
  if (FSize < FCapacity) {
    slot = Slot(FSize++);
    // new without (): a chunk is written before it is read, so not cleared first.
    while (slot / kChunkSamples >= FChunks.size()) FChunks.emplace_back(new TChunk);
  } else {
    slot = FStart;  // the oldest makes room
    // The second oldest becomes the oldest, wrapping to slot 0 after the last.
    FStart = Slot(1);
  }
  TChunk& chunk = *FChunks[slot / kChunkSamples];
  chunk.values[slot % kChunkSamples] = value;
  chunk.times[slot % kChunkSamples] = time;
  chunk.tags[slot % kChunkSamples] = tag;
}

std::size_t TSampleRing::FirstAtOrAfter(std::int64_t time) const {
  std::size_t low = 0, high = FSize;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (static_cast<std::int64_t>(Time(mid)) < time)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Dropping first keeps the unsigned subtraction from wrapping: with time 1000, samples at 900,
// 1000 and 1500 become 0 and 500.
void TSampleRing::Rebase(std::uint32_t time) {
  const std::size_t drop = FirstAtOrAfter(time);
  FStart = Slot(drop);
  FSize -= drop;
  for (std::size_t i = 0; i < FSize; ++i) {
    const std::size_t slot = Slot(i);
    FChunks[slot / kChunkSamples]->times[slot % kChunkSamples] -= time;
  }
}

void TSampleRing::Reset(std::size_t capacity) {
  FChunks.clear();
  FChunks.shrink_to_fit();
  FCapacity = capacity;
  FStart = FSize = 0;
  FTotal = 0;
}
