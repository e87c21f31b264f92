/*
 * Keeps one arrival time per row in a fixed array that shifts as rows scroll, so that an index
 * stays a screen row, and formats such times as text.
 */
#include "screen/RowTimes.h"

#include <algorithm>

QString FormatRowTime(TRowTime time) {
  if (time < 0) return QString();
  const int ms = time % 1000, seconds = time / 1000;
  // 3723004 splits into 3723 seconds and 4 ms and gives 01:02:03.004.
  return QStringLiteral("%1:%2:%3.%4")
      .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
      .arg(ms, 3, 10, QLatin1Char('0'));
}

void TRowTimes::Clear() {
  std::fill(std::begin(FTimes), std::end(FTimes), kNoRowTime);
}

TRowTime TRowTimes::At(int row) const {
  return row >= 0 && row < kMaxLines ? FTimes[row] : kNoRowTime;
}

TRowTime TRowTimes::ScrollUp(int rows) {
  rows = std::clamp(rows, 1, kMaxLines);
  const TRowTime top = FTimes[0];
  // With rows at 1 nothing is copied and the single row just loses its time.
  std::copy(FTimes + 1, FTimes + rows, FTimes);
  FTimes[rows - 1] = kNoRowTime;
  return top;
}

void TRowTimes::ScrollDown(TRowTime time) {
  // Copied from the end because the ranges overlap; the array's last time drops out.
  std::copy_backward(FTimes, FTimes + kMaxLines - 1, FTimes + kMaxLines);
  FTimes[0] = time;
}

void TRowTimes::ClearFrom(int row) {
  std::fill(FTimes + std::clamp(row, 0, kMaxLines), FTimes + kMaxLines, kNoRowTime);
}

void TRowTimes::Stamp(int first, int last, TRowTime time) {
  if (first > last) std::swap(first, last);
  // Rows wholly off one end, such as -3 to -1, become 0 to -1 and stamp nothing.
  first = std::max(first, 0);
  last = std::min(last, kMaxLines - 1);
  for (int row = first; row <= last; ++row)
    if (FTimes[row] == kNoRowTime) FTimes[row] = time;
}
