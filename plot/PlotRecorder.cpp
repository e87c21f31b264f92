/*
 * Joins the parser's names and the store's samples into one list of series.
 */
#include "plot/PlotRecorder.h"

#include <algorithm>

// A name without samples counts, and so do samples without a name.
int TPlotRecorder::SeriesCount() const {
  return std::max(FParser.SeriesCount(), FStore.SeriesInUse());
}

QString TPlotRecorder::SeriesLabel(int k) const {
  const std::string_view name = FParser.SeriesName(k);
  if (name.empty()) return QString::number(k + 1);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QStringList TPlotRecorder::SeriesLabels() const {
  QStringList labels;
  for (int k = 0; k < SeriesCount(); ++k) labels << SeriesLabel(k);
  return labels;
}

// The store keeps its capacity.
void TPlotRecorder::Clear() {
  FParser.Reset();
  FStore.Clear();
}
