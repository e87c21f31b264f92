#include "screen/Scrollback.h"

#include <algorithm>

void TScrollback::SetCapacity(int rows) {
  FCapacity = std::clamp(rows, 0, kMaxScrollbackRows);
  // Left uninitialised: a row is read only after it was written.
  FCells.reset(FCapacity > 0 ? new TCell[std::size_t(FCapacity) * kColumns] : nullptr);
  FTimes.reset(FCapacity > 0 ? new TRowTime[std::size_t(FCapacity)] : nullptr);
  FNext = 0;
  FCount = 0;
  FPushed = 0;
}

void TScrollback::Push(const TCell* row) {
  if (TCell* slot = PushSlot()) std::copy(row, row + kColumns, slot);
}

TCell* TScrollback::PushSlot(TRowTime time) {
  ++FPushed;
  if (FCapacity == 0) return nullptr;
  TCell* slot = FCells.get() + std::size_t(FNext) * kColumns;
  FTimes[FNext] = time;
  FNext = FNext + 1 == FCapacity ? 0 : FNext + 1;
  if (FCount < FCapacity) ++FCount;
  return slot;
}

const TCell* TScrollback::Row(int age) const {
  if (age < 1 || age > FCount) return nullptr;
  int slot = FNext - age;
  if (slot < 0) slot += FCapacity;
  return FCells.get() + std::size_t(slot) * kColumns;
}

const TCell* TScrollback::Line(std::int64_t line) const {
  if (line < FPushed - FCount || line >= FPushed) return nullptr;
  return Row(static_cast<int>(FPushed - line));
}

TRowTime TScrollback::Time(int age) const {
  if (age < 1 || age > FCount) return kNoRowTime;
  int slot = FNext - age;
  if (slot < 0) slot += FCapacity;
  return FTimes[slot];
}
