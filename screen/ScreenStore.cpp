// The text screen's cell store and cursor: writing the next cell, scrolling,
// cursor motion and erasing. Every operation here keeps FCursor between 0 and
// one past the screen's last cell (screen/Screen.h), whatever its arguments, so
// no cell outside the store is ever written.
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdint>

namespace {

// Blanks cells [first, last) of the store.
void BlankCells(std::uint16_t* cells, int first, int last) {
  if (first < last) std::fill(cells + first, cells + last, kBlankCell);
}

}  // namespace

TTextScreen::TTextScreen(TTerminalHost& host)
    : FCells(std::size_t(FLines + 1) * FColumns, kBlankCell), FHost(host) {}

void TTextScreen::Resize(int columns, int rows) {
  columns = std::clamp(columns, kMinColumns, kMaxColumns);
  rows = std::clamp(rows, 1, kMaxLines);
  if (columns == FColumns && rows == FLines) return;
  // The cursor's row stays on the screen: rows above it leave by the top, as
  // scrolling would have taken them. The resting state stays the resting state.
  const bool resting = FCursor >= FLines * FColumns;
  const int cursorRow = resting ? FLines : FCursor / FColumns;
  const int shift = std::max(0, (resting ? FLines : cursorRow + 1) - rows);
  for (int n = 0; n < shift; ++n) ScrollUpOnly();
  std::vector<std::uint16_t> cells(std::size_t(rows + 1) * columns, kBlankCell);
  const int keep = std::min(columns, FColumns);
  for (int row = 0; row < std::min(rows, FLines); ++row) {
    const auto from = FCells.begin() + std::ptrdiff_t(row) * FColumns;
    std::copy(from, from + keep, cells.begin() + std::ptrdiff_t(row) * columns);
  }
  const int column = std::min(FCursor % FColumns, columns - 1);
  FCells.swap(cells);
  FColumns = columns;
  FLines = rows;
  FCursor = resting ? rows * columns : (cursorRow - shift) * columns + column;
  CursorMoved();
}

void TTextScreen::Feed(const std::uint8_t* bytes, std::size_t count, int received) {
  for (std::size_t i = 0; i < count; ++i) OutputChar(bytes[i], received);
}

void TTextScreen::ReadRow(int row, TCell* cells) const {
  TextRow(FCells.data() + row * FColumns, cells, FColumns);
}

TCursor TTextScreen::Cursor() const {
  return {FCursor / FColumns, FCursor % FColumns, true};
}

void TTextScreen::Clear() {
  std::fill(FCells.begin(), FCells.end(), kBlankCell);
  FCursor = 0;
  FEscState = esNormal;
  FEscParam1 = 0;
  FEscParam2 = 0;
  FEscDigitSeen = false;
}

void TTextScreen::ScrollUp(int startOfLine) {
  ScrollUpOnly();
  const std::int32_t column = startOfLine ? 0 : FCursor % FColumns;
  FCursor = (FLines - 1) * FColumns + column;
}

void TTextScreen::ScrollUpOnly() {
  // The host keeps the top row before it is overwritten.
  if (TCell* kept = FHost.RowScrollingOff(*this, FColumns)) TextRow(FCells.data(), kept, FColumns);
  const int lastRow = (FLines - 1) * FColumns;
  // Rows 1 .. FLines - 1 move up one row as one block.
  std::copy(FCells.begin() + FColumns, FCells.begin() + lastRow + FColumns, FCells.begin());
  BlankCells(FCells.data(), lastRow, lastRow + FColumns);
}

void TTextScreen::ScrollDown() {
  const int lastRow = (FLines - 1) * FColumns;
  // Rows 0 .. FLines - 2 move down one row; copy from the end, the ranges overlap.
  std::copy_backward(FCells.begin(), FCells.begin() + lastRow, FCells.begin() + lastRow + FColumns);
  BlankCells(FCells.data(), 0, FColumns);
}

void TTextScreen::CursorToColumn(std::int32_t n) {
  // Clamp before subtracting so that no column can overflow.
  const std::int32_t k = std::clamp<std::int32_t>(n, 1, FColumns) - 1;
  FCursor = (FCursor / FColumns) * FColumns + k;
  if (FCursor < 0) {
    FCursor = 0;
  } else if (FCursor >= FLines * FColumns) {
    FCursor = FLines * FColumns - 1;
  }
  CursorMoved();
}

void TTextScreen::CursorDown() {
  FCursor += FColumns;
  if (FCursor >= FLines * FColumns) ScrollUp(0);
  CursorMoved();
}

// Down first: from the resting state below the last row, the column would
// otherwise clamp to the last cell.
void TTextScreen::CursorToNextLine() {
  CursorDown();
  CursorToColumn(0);
}

void TTextScreen::CursorUp() {
  if (FCursor < FColumns) {
    ScrollDown();
  } else {
    FCursor -= FColumns;
  }
  CursorMoved();
}

void TTextScreen::CursorForward(std::int32_t n) {
  // Computed in 64 bits: the count may be anything an escape parameter can
  // hold. A move before cell 0 stops at cell 0; a move past the end scrolls one
  // row and keeps the column of the moved position.
  const std::int64_t end = std::int64_t{FLines} * FColumns;
  const std::int64_t moved = std::max<std::int64_t>(std::int64_t{FCursor} + n, 0);
  if (moved < end) {
    FCursor = static_cast<std::int32_t>(moved);
  } else {
    FCursor = static_cast<std::int32_t>(end + moved % FColumns);
    ScrollUp(0);
  }
  CursorMoved();
}

void TTextScreen::CursorTo(std::int32_t column, std::int32_t row) {
  column = std::clamp<std::int32_t>(column, 1, FColumns);
  row = std::clamp<std::int32_t>(row, 1, FLines);
  FCursor = (row - 1) * FColumns + (column - 1);
  CursorMoved();
}

void TTextScreen::EraseToLineEnd() {
  const int base = (FCursor / FColumns) * FColumns;
  BlankCells(FCells.data(), FCursor, std::min(base + FColumns, FLines * FColumns));
}

void TTextScreen::EraseToLineStart() {
  const int base = (FCursor / FColumns) * FColumns;
  BlankCells(FCells.data(), base, std::min(FCursor + 1, FLines * FColumns));
}

void TTextScreen::EraseLine() {
  // At one past the last cell this is the row below the screen, which the
  // store holds (it has at least FLines + 1 rows).
  const int base = (FCursor / FColumns) * FColumns;
  BlankCells(FCells.data(), base, base + FColumns);
}

void TTextScreen::EraseToScreenStart() {
  const int row = FCursor / FColumns;
  BlankCells(FCells.data(), 0, (row + 1) * FColumns);
}

void TTextScreen::EraseToScreenEnd() {
  const int base = (FCursor / FColumns) * FColumns;
  BlankCells(FCells.data(), base, FLines * FColumns);
}

void TTextScreen::EraseScreen() {
  BlankCells(FCells.data(), 0, FLines * FColumns);
}
