// What the plot keeps of the received lines: the line parser feeding the
// sample rings, and the series' names. It needs no widget; TPlotPane shows it.
#pragma once

#include "plot/PlotLineParser.h"
#include "plot/SampleStore.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

class TPlotRecorder {
 public:
  explicit TPlotRecorder(std::size_t capacity = TSampleStore::kDefaultCapacity)
      : FStore(capacity) {}

  // A received block that arrived at arrivedMs (milliseconds of a clock that
  // goes forward, e.g. GetTickCount).
  void Feed(const unsigned char* bytes, std::size_t n, std::int64_t arrivedMs) {
    FParser.Feed(bytes, n, arrivedMs, FStore);
  }

  const TSampleStore& Samples() const { return FStore; }
  const TPlotLineParser& Lines() const { return FParser; }

  // Series to show: every series named or with samples.
  int SeriesCount() const;
  // The name of series k, or its number from 1 when it has none.
  QString SeriesLabel(int k) const;
  QStringList SeriesLabels() const;

  // Samples kept a series; a change drops every sample.
  std::size_t Capacity() const { return FStore.Capacity(); }
  void SetCapacity(std::size_t capacity) { FStore.Reset(capacity); }
  // Forgets samples, names and a line under way.
  void Clear();

 private:
  TPlotLineParser FParser;
  TSampleStore FStore;
};
