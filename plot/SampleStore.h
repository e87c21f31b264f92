// The plot's samples: one TSampleRing per series, filled with the lines the
// parser completes. Times are kept in milliseconds from the store's start
// (the arrival of its first line); a clock that steps back is held at the
// newest time, so every ring stays in time order. After 48 days the start
// moves on by 24 days and samples older than that are dropped.
#pragma once

#include "plot/PlotLineParser.h"
#include "plot/SampleRing.h"

#include <cstddef>
#include <cstdint>

class TSampleStore : public TPlotLineSink {
 public:
  static constexpr std::size_t kDefaultCapacity = 100000;

  explicit TSampleStore(std::size_t capacity = kDefaultCapacity);

  void PlotLine(const TPlotLine& line, std::int64_t arrivedMs) override;

  const TSampleRing& Series(int k) const { return FRings[k]; }
  // Series 0 .. SeriesInUse() - 1 include every series with samples.
  int SeriesInUse() const { return FSeriesInUse; }
  bool Empty() const { return FSeriesInUse == 0; }
  // The time of the newest line, from the start.
  std::uint32_t NewestTime() const { return FNewest; }
  // The clock's time of the start.
  std::int64_t StartMs() const { return FStartMs; }
  // Goes up with every line kept.
  std::uint64_t Generation() const { return FGeneration; }

  std::size_t Capacity() const { return FCapacity; }
  // Drops every sample and keeps at most capacity a series from now on.
  void Reset(std::size_t capacity);
  void Clear() { Reset(FCapacity); }
  std::size_t Bytes() const;

 private:
  TSampleRing FRings[kPlotMaxSeries];
  std::size_t FCapacity;
  int FSeriesInUse = 0;
  bool FStarted = false;
  std::int64_t FStartMs = 0;
  std::uint32_t FNewest = 0;
  std::uint16_t FLineTag = 0;
  std::uint64_t FGeneration = 0;
};
