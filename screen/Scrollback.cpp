#include "screen/Scrollback.h"

#include <algorithm>

void TScrollback::SetCapacity(int rows) {
  FCapacity = std::clamp(rows, 0, kMaxScrollbackRows);
  // Left uninitialised: a row is read only after it was written.
  FCells.reset(FCapacity > 0 ? new std::uint16_t[std::size_t(FCapacity) * kColumns] : nullptr);
  FNext = 0;
  FCount = 0;
  FPushed = 0;
}

void TScrollback::Push(const std::uint16_t* row) {
  ++FPushed;
  if (FCapacity == 0) return;
  std::copy(row, row + kColumns, FCells.get() + std::size_t(FNext) * kColumns);
  FNext = FNext + 1 == FCapacity ? 0 : FNext + 1;
  if (FCount < FCapacity) ++FCount;
}

const std::uint16_t* TScrollback::Row(int age) const {
  if (age < 1 || age > FCount) return nullptr;
  int slot = FNext - age;
  if (slot < 0) slot += FCapacity;
  return FCells.get() + std::size_t(slot) * kColumns;
}

const std::uint16_t* TScrollback::Line(std::int64_t line) const {
  if (line < FPushed - FCount || line >= FPushed) return nullptr;
  return Row(static_cast<int>(FPushed - line));
}
