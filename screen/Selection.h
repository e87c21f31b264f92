// Selecting cells with the mouse. A position is a line number (screen/
// Scrollback.h: the screen's row r is line FScrollback.Pushed() + r, older
// lines are kept rows) and a column, so a selection stays on its text while
// rows scroll by and while the view moves. The selection runs in reading
// order from its first to its last cell, both included, whole rows between.
#pragma once

#include "screen/Cell.h"

#include <cstdint>
#include <tuple>

struct TCellPos {
  std::int64_t line = 0;
  int column = 0;
};

inline bool operator<(const TCellPos& a, const TCellPos& b) {
  return std::tie(a.line, a.column) < std::tie(b.line, b.column);
}
inline bool operator==(const TCellPos& a, const TCellPos& b) {
  return a.line == b.line && a.column == b.column;
}
inline bool operator!=(const TCellPos& a, const TCellPos& b) {
  return !(a == b);
}

// Where a search goes from: the newest row, or the match it found last to
// the next older or newer one. A match is shown as the selection.
enum TFindFrom { ffNewest, ffOlder, ffNewer };

// Whether a cell's character belongs to a word for a double click: letters
// and digits, and the punctuation inside paths, addresses and numbers
// ("_-.:/\~@#%&+=?"), so /dev/ttyUSB0, 192.168.1.1 and 0x1F are one word.
bool IsWordCell(const TCell& cell);
