// The cell store and the cursor: writing the next cell, scrolling, cursor
// motion and erasing. Every operation here keeps FCursor between 0 and one
// past the screen's last cell (screen/Screen.h), whatever its arguments, so no
// cell outside the store is ever written.
#include "app/MainDlg.h"

#include <algorithm>
#include <cstdint>

namespace {

// Blanks cells [first, last) of the store.
void BlankCells(std::uint16_t* cells, int first, int last) {
  if (first < last) std::fill(cells + first, cells + last, kBlankCell);
}

}  // namespace

void TMainForm::ScrollUp(int startOfLine) {
  ScrollUpOnly();
  const std::int32_t column = startOfLine ? 0 : FCursor % kColumns;
  FCursor = (FLines - 1) * kColumns + column;
}

void TMainForm::ScrollUpOnly() {
  // The top row is kept before it is overwritten. A view that is back moves
  // with the rows, so it goes on showing the same ones.
  FScrollback.Push(FCells);
  if (FViewOffset > 0) FViewOffset = std::min(FViewOffset + 1, FScrollback.Count());
  const int lastRow = (FLines - 1) * kColumns;
  // Rows 1 .. FLines - 1 move up one row as one block.
  std::copy(FCells + kColumns, FCells + lastRow + kColumns, FCells);
  BlankCells(FCells, lastRow, lastRow + kColumns);
}

void TMainForm::ScrollDown() {
  const int lastRow = (FLines - 1) * kColumns;
  // Rows 0 .. FLines - 2 move down one row; copy from the end, the ranges overlap.
  std::copy_backward(FCells, FCells + lastRow, FCells + lastRow + kColumns);
  BlankCells(FCells, 0, kColumns);
}

void TMainForm::CursorToColumn(std::int32_t n) {
  // Clamp before subtracting so that no column can overflow.
  const std::int32_t k = std::clamp<std::int32_t>(n, 1, kColumns) - 1;
  FCursor = (FCursor / kColumns) * kColumns + k;
  if (FCursor < 0) {
    FCursor = 0;
  } else if (FCursor >= FLines * kColumns) {
    FCursor = FLines * kColumns - 1;
  }
  PlaceCaret();
}

void TMainForm::CursorDown() {
  FCursor += kColumns;
  if (FCursor >= FLines * kColumns) ScrollUp(0);
  PlaceCaret();
}

// Down first: from the resting state below the last row, the column would
// otherwise clamp to the last cell.
void TMainForm::CursorToNextLine() {
  CursorDown();
  CursorToColumn(0);
}

void TMainForm::CursorUp() {
  if (FCursor < kColumns) {
    ScrollDown();
  } else {
    FCursor -= kColumns;
  }
  PlaceCaret();
}

void TMainForm::CursorForward(std::int32_t n) {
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
  PlaceCaret();
}

void TMainForm::CursorTo(std::int32_t column, std::int32_t row) {
  column = std::clamp<std::int32_t>(column, 1, kColumns);
  row = std::clamp<std::int32_t>(row, 1, FLines);
  FCursor = (row - 1) * kColumns + (column - 1);
  PlaceCaret();
}

void TMainForm::EraseToLineEnd() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, FCursor, std::min(base + kColumns, FLines * kColumns));
}

void TMainForm::EraseToLineStart() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, std::min(FCursor + 1, FLines * kColumns));
}

void TMainForm::EraseLine() {
  // At one past the last cell this is the row below the screen, which the
  // store holds (it has at least FLines + 1 rows).
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, base + kColumns);
}

void TMainForm::EraseToScreenStart() {
  const int row = FCursor / kColumns;
  BlankCells(FCells, 0, (row + 1) * kColumns);
}

void TMainForm::EraseToScreenEnd() {
  const int base = (FCursor / kColumns) * kColumns;
  BlankCells(FCells, base, FLines * kColumns);
}

void TMainForm::EraseScreen() {
  BlankCells(FCells, 0, FLines * kColumns);
}

void TMainForm::PlaceCaret() {
  const int row = FCursor / kColumns;
  const int column = FCursor % kColumns;
  SetCaretPos(FCellWidth + column * FCellWidth, FCellHeight + row * FCellHeight);
}
