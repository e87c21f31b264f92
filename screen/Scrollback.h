// The rows that scrolled off the top of the screen, newest last, in a ring of
// a fixed number of rows. Each row keeps the width it was written with (the
// screen's width at the time); keeping a row is a copy of its cells into the
// slot of the oldest, an allocation only when the slot is narrower than the
// row.
//
// Rows are counted two ways. By age: 1 is the row that left the screen last,
// Count() the oldest kept. By line: every row that ever left the top has a
// line number, 0 for the first; the screen's top row is line Pushed(), its
// row r line Pushed() + r. A row keeps its line number while it scrolls, so a
// position held by line (a selection) stays on its text as rows go by.
#pragma once

#include "screen/Cell.h"
#include "screen/RowTimes.h"

#include <cstdint>
#include <memory>

// The most rows a ring keeps, whatever the settings ask: 64 MB of cells.
constexpr int kMaxScrollbackRows = 100000;
constexpr int kDefaultScrollbackRows = 10000;

class TScrollback {
 public:
  // Room for rows rows (0 keeps none), given once; the cells are reserved,
  // and the memory is touched only as rows arrive.
  void SetCapacity(int rows);
  int Capacity() const { return FCapacity; }
  int Count() const { return FCount; }
  std::int64_t Pushed() const { return FPushed; }

  // Keeps a copy of the width cells of row, dropping the oldest row when the
  // ring is full. A ring without room only counts the row, so line numbers
  // go on following the rows.
  void Push(const TCell* row, int width);
  // The same, for a row of width cells its owner writes into the slot
  // returned, before the next push; time is kept with it. nullptr from a ring
  // without room.
  TCell* PushSlot(int width, TRowTime time = kNoRowTime);
  // Takes the newest row back (a screen that grew taller shows it again):
  // its cells and time, and its line number is the screen's top row's again.
  // False when no row is kept.
  bool Pop(const TCell** cells, int* width, TRowTime* time);

  // The row of that age, 1 to Count(), and its width; nullptr (width 0)
  // outside that range.
  const TCell* Row(int age, int* width = nullptr) const;
  // The kept row with that line number; nullptr for a line not (or no
  // longer) kept.
  const TCell* Line(std::int64_t line, int* width = nullptr) const;
  // The time of the row of that age, kept with it (screen/RowTimes.h).
  TRowTime Time(int age) const;

 private:
  struct TSlot {
    std::unique_ptr<TCell[]> cells;  // room cells, width of them the row's
    int width = 0;
    int room = 0;
    TRowTime time = kNoRowTime;
  };
  int SlotOf(int age) const;

  std::unique_ptr<TSlot[]> FSlots;
  int FCapacity = 0;
  int FNext = 0;  // the slot the next row goes into: the oldest once full
  int FCount = 0;
  std::int64_t FPushed = 0;
};
