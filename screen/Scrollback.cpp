/*
 * Kept rows sit in a ring of slots: FNext is the slot written next, and the FCount slots before
 * it, wrapping at 0, hold the rows. A push moves FNext forward and a pop moves it back, with
 * FPushed following both, so ages and line numbers come from these fields without moving a cell.
 * Pointers handed out lead into the slots, so a later push may overwrite or free what they show.
 */
#include "screen/Scrollback.h"

#include <algorithm>

void TScrollback::SetCapacity(int rows) {
  FCapacity = std::clamp(rows, 0, kMaxScrollbackRows);
  // A slot's cells come with its first row.
  FSlots.reset(FCapacity > 0 ? new TSlot[std::size_t(FCapacity)] : nullptr);
  FNext = 0;
  FCount = 0;
  FPushed = 0;
}

void TScrollback::Push(const TCell* row, int width) {
  if (TCell* slot = PushSlot(width)) std::copy(row, row + width, slot);
}

TCell* TScrollback::PushSlot(int width, TRowTime time) {
  ++FPushed;
  if (FCapacity == 0) return nullptr;
  TSlot& slot = FSlots[FNext];
  width = std::max(width, 0);
  if (slot.room < width) {
    // Left uninitialised: a row is read only after it was written.
    slot.cells.reset(new TCell[std::size_t(width)]);
    slot.room = width;
  }
  slot.width = width;
  slot.time = time;
  FNext = FNext + 1 == FCapacity ? 0 : FNext + 1;
  if (FCount < FCapacity) ++FCount;
  return slot.cells.get();
}

bool TScrollback::Pop(const TCell** cells, int* width, TRowTime* time) {
  if (FCount == 0) return false;
  FNext = FNext == 0 ? FCapacity - 1 : FNext - 1;
  --FCount;
  --FPushed;
  const TSlot& slot = FSlots[FNext];
  *cells = slot.cells.get();
  *width = slot.width;
  *time = slot.time;
  return true;
}

int TScrollback::SlotOf(int age) const {
  if (age < 1 || age > FCount) return -1;
  // With capacity 5 and FNext 1, age 3 gives -2, which wraps to slot 3.
  const int slot = FNext - age;
  return slot < 0 ? slot + FCapacity : slot;
}

const TCell* TScrollback::Row(int age, int* width) const {
  const int slot = SlotOf(age);
  if (width != nullptr) *width = slot < 0 ? 0 : FSlots[slot].width;
  return slot < 0 ? nullptr : FSlots[slot].cells.get();
}

const TCell* TScrollback::Line(std::int64_t line, int* width) const {
  if (line < FPushed - FCount || line >= FPushed) {
    if (width != nullptr) *width = 0;
    return nullptr;
  }
  return Row(static_cast<int>(FPushed - line), width);
}

TRowTime TScrollback::Time(int age) const {
  const int slot = SlotOf(age);
  return slot < 0 ? kNoRowTime : FSlots[slot].time;
}
