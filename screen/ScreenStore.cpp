// The text screen's cell store and cursor: writing the next cell, scrolling,
// cursor motion and erasing. Every operation here keeps FCursor between 0 and
// one past the screen's last cell (screen/Screen.h), whatever its arguments, so
// no cell outside the store is ever written.
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Blanks cells [first, last) of the store.
void BlankCells(std::uint16_t* cells, int first, int last) {
  if (first < last) std::fill(cells + first, cells + last, kBlankCell);
}

}  // namespace

TTextScreen::TTextScreen(TTerminalHost& host) : FHost(host) {
  std::fill(std::begin(FCells), std::end(FCells), kBlankCell);
}

void TTextScreen::Feed(const std::uint8_t* bytes, std::size_t count, int received) {
  for (std::size_t i = 0; i < count; ++i) OutputChar(bytes[i], received);
}

void TTextScreen::ReadRow(int row, TCell* cells) const {
  TextRow(FCells + row * kColumns, cells);
}

TCursor TTextScreen::Cursor() const {
  return {FCursor / kColumns, FCursor % kColumns, true};
}

void TTextScreen::Clear() {
  std::fill(std::begin(FCells), std::end(FCells), kBlankCell);
  FCursor = 0;
  FEscState = esNormal;
  FEscParam1 = 0;
  FEscParam2 = 0;
  FEscDigitSeen = false;
}

void TTextScreen::ScrollUp(int startOfLine) {
  ScrollUpOnly();
  const std::int32_t column = startOfLine ? 0 : FCursor % kColumns;
  FCursor = (FLines - 1) * kColumns + column;
}

void TTextScreen::ScrollUpOnly() {
  // The host keeps the top row before it is overwritten.
  if (TCell* kept = FHost.RowScrollingOff(*this)) TextRow(FCells, kept);
  const int lastRow = (FLines - 1) * kColumns;
  // Rows 1 .. FLines - 1 move up one row as one block.
  std::copy(FCells + kColumns, FCells + lastRow + kColumns, FCells);
  BlankCells(FCells, lastRow, lastRow + kColumns);
}

void TTextScreen::ScrollDown() {
  const int lastRow = (FLines - 1) * kColumns;
  // Rows 0 .. FLines - 2 move down one row; copy from the end, the ranges overlap.
  std::copy_backward(FCells, FCells + lastRow, FCells + lastRow + kColumns);
  BlankCells(FCells, 0, kColumns);
}

void TTextScreen::CursorToColumn(std::int32_t n) {
  // Clamp before subtracting so that no column can overflow.
  const std::int32_t k = std::clamp<std::int32_t>(n, 1, kColumns) - 1;
  FCursor = (FCursor / kColumns) * kColumns + k;
  if (FCursor < 0) {
    FCursor = 0;
  } else if (FCursor >= FLines * kColumns) {
    FCursor = FLines * kColumns - 1;
  }
  CursorMoved();
}

void TTextScreen::CursorDown() {
  FCursor += kColumns;
  if (FCursor >= FLines * kColumns) ScrollUp(0);
  CursorMoved();
}

// Down first: from the resting state below the last row, the column would
// otherwise clamp to the last cell.
void TTextScreen::CursorToNextLine() {
  CursorDown();
  CursorToColumn(0);
}

void TTextScreen::CursorUp() {
  if (FCursor < kColumns) {
    ScrollDown();
  } else {
    FCursor -= kColumns;
  }
  CursorMoved();
}

void TTextScreen::CursorForward(std::int32_t n) {
  // Computed in 64 bits: the count may be anything an escape parameter can
  // hold. A move before cell 0 stops at cell 0; a move past the end scrolls one
  // row and keeps the column of the moved position.
  const std::int64_t end = std::int64_t{FLines} * kColumns;
  const std::int64_t moved = std::max<std::int64_t>(std::int64_t{FCursor} + n, 0);
  if (moved < end) {
    FCursor = static_cast<std::int32_t>(moved);
  } else {
    FCursor = static_cast<std::int32_t>(end + moved % kColumns);
    ScrollUp(0);
  }
  CursorMoved();
}

void TTextScreen::CursorTo(std::int32_t column, std::int32_t row) {
  column = std::clamp<std::int32_t>(column, 1, kColumns);
  row = std::clamp<std::int32_t>(row, 1, FLines);
  FCursor = (row - 1) * kColumns + (column - 1);
  CursorMoved();
}

void TTextScreen::EraseToLineEnd() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, FCursor, std::min(base + kColumns, FLines * kColumns));
}

void TTextScreen::EraseToLineStart() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, std::min(FCursor + 1, FLines * kColumns));
}

void TTextScreen::EraseLine() {
  // At one past the last cell this is the row below the screen, which the
  // store holds (it has at least FLines + 1 rows).
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, base + kColumns);
}

void TTextScreen::EraseToScreenStart() {
  const int row = FCursor / kColumns;
  BlankCells(FCells, 0, (row + 1) * kColumns);
}

void TTextScreen::EraseToScreenEnd() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, FLines * kColumns);
}

void TTextScreen::EraseScreen() {
  BlankCells(FCells, 0, FLines * kColumns);
}
