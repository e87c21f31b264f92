// The time each row's first received byte arrived, as the timestamps gutter
// shows it: milliseconds since local midnight, kNoRowTime for a row that has
// received nothing. TRowTimes holds the live screen's rows; a row that scrolls
// off takes its time into the scrollback (screen/Scrollback.h).
#pragma once

#include "screen/Screen.h"

#include <QString>

#include <cstdint>

using TRowTime = std::int32_t;
constexpr TRowTime kNoRowTime = -1;
// The gutter's width in cells: the time and a blank before the screen.
constexpr int kGutterColumns = 13;

// "HH:MM:SS.mmm"; empty for kNoRowTime.
QString FormatRowTime(TRowTime time);

class TRowTimes {
 public:
  TRowTimes() { Clear(); }
  void Clear();
  // kNoRowTime outside the rows.
  TRowTime At(int row) const;
  // The top row of a screen of rows rows leaves it: its time is returned,
  // the others move up a row and the new bottom row has none.
  TRowTime ScrollUp(int rows);
  // A row comes back above the top with its time; the others move down.
  void ScrollDown(TRowTime time);
  // Rows from row on (no longer on the screen) have no time.
  void ClearFrom(int row);
  // The rows from first to last (either order, clamped to the screen) that
  // have no time take time.
  void Stamp(int first, int last, TRowTime time);

 private:
  TRowTime FTimes[kMaxLines];
};
