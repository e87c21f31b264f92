// The kept samples of one plot series: the newest Capacity() of them, oldest
// first. A sample is its value, its arrival time in milliseconds from the
// store's start, and a tag that tells the lines of one millisecond apart (the
// line's number modulo 65536): 14 bytes. Storage comes in chunks of
// kChunkSamples as the ring fills, so a series that gets few samples holds
// little; a full ring overwrites its oldest sample.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TSampleRing {
 public:
  static constexpr std::size_t kChunkSamples = 4096;

  TSampleRing() = default;
  explicit TSampleRing(std::size_t capacity) : FCapacity(capacity) {}

  std::size_t Capacity() const { return FCapacity; }
  std::size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  // Samples ever pushed; sample i is number Total() - Size() + i.
  std::uint64_t Total() const { return FTotal; }

  // Adds the newest sample; times must not decrease.
  void Push(double value, std::uint32_t time, std::uint16_t tag);

  // Sample i, 0 the oldest kept; i < Size().
  double Value(std::size_t i) const { return Chunk(i).values[Offset(i)]; }
  std::uint32_t Time(std::size_t i) const { return Chunk(i).times[Offset(i)]; }
  std::uint16_t Tag(std::size_t i) const { return Chunk(i).tags[Offset(i)]; }

  // Calls f(value, time) for samples begin .. end - 1, oldest first, a chunk
  // at a time: the drawing's pass over the visible samples.
  template <typename F>
  void ForEach(std::size_t begin, std::size_t end, F&& f) const {
    if (begin >= end) return;
    std::size_t slot = Slot(begin);
    for (std::size_t i = begin; i < end;) {
      const TChunk& chunk = *FChunks[slot / kChunkSamples];
      const std::size_t offset = slot % kChunkSamples;
      const std::size_t run = std::min(std::min(kChunkSamples - offset, FCapacity - slot), end - i);
      for (std::size_t j = offset; j < offset + run; ++j) f(chunk.values[j], chunk.times[j]);
      i += run;
      slot += run;
      if (slot == FCapacity) slot = 0;
    }
  }

  // The first sample whose time is at or after time; Size() when none.
  std::size_t FirstAtOrAfter(std::int64_t time) const;

  // Drops the samples older than time and moves the others' times back by
  // it, for a store whose start moves on.
  void Rebase(std::uint32_t time);
  // Drops every sample; capacity 0 keeps none.
  void Reset(std::size_t capacity);
  // Bytes the samples' storage takes.
  std::size_t Bytes() const { return FChunks.size() * sizeof(TChunk); }

 private:
  struct TChunk {
    double values[kChunkSamples];
    std::uint32_t times[kChunkSamples];
    std::uint16_t tags[kChunkSamples];
  };

  std::size_t Slot(std::size_t i) const {
    const std::size_t slot = FStart + i;
    return slot < FCapacity ? slot : slot - FCapacity;
  }
  const TChunk& Chunk(std::size_t i) const { return *FChunks[Slot(i) / kChunkSamples]; }
  std::size_t Offset(std::size_t i) const { return Slot(i) % kChunkSamples; }

  std::vector<std::unique_ptr<TChunk>> FChunks;
  std::size_t FCapacity = 0;
  std::size_t FStart = 0;  // slot of the oldest sample
  std::size_t FSize = 0;
  std::uint64_t FTotal = 0;
};
