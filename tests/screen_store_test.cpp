// The cell store and cursor operations: deferred scroll at the last cell, row
// moves, cursor motion at the edges, clamping, and the erase ranges.
#include "support/screen_fixture.h"

#include <climits>
#include <functional>
#include <string>

namespace {

using Op = std::function<void(TMainForm&)>;

// Tests here share one pattern: Reset() sets the row count and cursor, one operation runs, then
// the whole store is compared with the marked cells, unmoved or shifted by one row. FCursor is a
// linear index, row * 80 + column, and rows * 80, one past the last cell, is a legal position that
// operations have to handle.
class ScreenStoreTest : public ScreenFixture {};

TEST_F(ScreenStoreTest, LastCellDefersTheScrollUntilTheNextCell) {
  for (int lines : {1, 24, 48}) {
    SCOPED_TRACE("lines " + std::to_string(lines));
    const int end = lines * kDefaultColumns;
    TMainForm& f = Reset(lines, end - 1);

    // NextCell() returns the index of the cell to fill and then advances the cursor. With 24 rows
    // it hands out 1919 and leaves the cursor at 1920 with no row moved, so a full last row stays
    // in place until another cell is asked for.
    EXPECT_EQ(f.FTextScreen.NextCell(), end - 1);
    EXPECT_EQ(f.FTextScreen.FCursor, end);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore()));
    f.PlaceCaret();  // one past the end: column 0 of the row below the screen
    EXPECT_EQ(LastCaretPos(), std::make_pair(kCellW, kCellH * (lines + 1)));

    // The pending scroll happens now, before a cell is handed out: with 24 rows the call returns
    // 1840, the first cell of the last row, and leaves the cursor at 1841.
    EXPECT_EQ(f.FTextScreen.NextCell(), end - kDefaultColumns);
    EXPECT_EQ(f.FTextScreen.FCursor, end - kDefaultColumns + 1);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, Shifted(lines, -1)));
  }
}

TEST_F(ScreenStoreTest, ScrollsMoveWholeRowsAndOnlyScrollUpMovesTheCursor) {
  struct Case {
    const char* name;
    Op op;
    int shift;
    bool toLastRow;  // the cursor goes to the last row, keeping its column
    bool column0;    // ... at column 0
  };
  // The argument of ScrollUp() is not a row count: 0 and 1 both move the rows up by one, and it
  // only decides whether the cursor keeps its column or goes to column 0.
  const Case cases[] = {
      {"ScrollUp(1)", [](TMainForm& f) { f.FTextScreen.ScrollUp(1); }, -1, true, true},
      {"ScrollUp(0)", [](TMainForm& f) { f.FTextScreen.ScrollUp(0); }, -1, true, false},
      {"ScrollUpOnly", [](TMainForm& f) { f.FTextScreen.ScrollUpOnly(); }, -1, false, false},
      {"ScrollDown", [](TMainForm& f) { f.FTextScreen.ScrollDown(); }, +1, false, false},
  };
  for (const Case& c : cases) {
    for (int lines : {1, 2, 24, 48}) {
      SCOPED_TRACE(std::string(c.name) + ", lines " + std::to_string(lines));
      // Starting at column 7 of row 0 tells a kept column from a reset one and, with more than one
      // row, a cursor sent to the last row from one left alone. With 24 rows, ScrollUp(0) must end
      // at 1847 and ScrollUp(1) at 1840.
      TMainForm& f = Reset(lines, 7);
      c.op(f);
      EXPECT_TRUE(SameStore(f.FTextScreen.FCells, Shifted(lines, c.shift)));
      const int lastRow = (lines - 1) * kDefaultColumns;
      EXPECT_EQ(f.FTextScreen.FCursor, c.toLastRow ? lastRow + (c.column0 ? 0 : 7) : 7);
      // Scrolling changes the cells and the cursor index but leaves the caret alone, so a caller
      // that needs it moved has to place it separately.
      EXPECT_EQ(ui.Count("SetCaretPos"), 0);
    }
  }
}

TEST_F(ScreenStoreTest, CursorMotionAtTheEdges) {
  const Op down = [](TMainForm& f) { f.FTextScreen.CursorDown(); };
  const Op up = [](TMainForm& f) { f.FTextScreen.CursorUp(); };
  const Op forward5 = [](TMainForm& f) { f.FTextScreen.CursorForward(5); };
  struct Case {
    const char* name;
    int lines, start;
    Op op;
    // A shift of -1 means the rows moved up, +1 that they moved down, 0 that no cell changed.
    int cursor, shift;
  };
  // From 1920, down scrolls and lands on 1840, while up reaches the same cell without a scroll,
  // because the row below the screen counts as a row of its own. Forward 5 from 1918 gives 1923,
  // three cells past the end; the single scroll turns that into column 3 of the last row, 1843.
  const Case cases[] = {
      {"down inside", 24, 5 * 80 + 7, down, 6 * 80 + 7, 0},
      {"down on the last row scrolls", 24, 23 * 80 + 7, down, 23 * 80 + 7, -1},
      {"down from one past the end", 24, 24 * 80, down, 23 * 80, -1},
      {"down with one row", 1, 7, down, 7, -1},
      {"up inside", 24, 5 * 80 + 7, up, 4 * 80 + 7, 0},
      {"up on row 0 scrolls down", 24, 7, up, 7, +1},
      {"up from one past the end", 24, 24 * 80, up, 23 * 80, 0},
      {"up with one row", 1, 7, up, 7, +1},
      {"forward wraps to the next row", 24, 3 * 80 + 78, forward5, 4 * 80 + 3, 0},
      {"forward past the end", 24, 23 * 80 + 78, forward5, 23 * 80 + 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = Reset(c.lines, c.start);
    c.op(f);
    EXPECT_EQ(f.FTextScreen.FCursor, c.cursor);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, Shifted(c.lines, c.shift)));
    // Unlike the scrolls and erases, cursor motions set the caret themselves; the test never calls
    // PlaceCaret().
    EXPECT_EQ(LastCaretPos(), CaretAt(c.cursor));
  }
}

TEST_F(ScreenStoreTest, CursorForwardStaysInBoundsAndScrollsAtMostOnce) {
  struct Case {
    int lines, start;
    std::int32_t n;
    int cursor;
    bool scrolls;
  };
  // A target at or past the end keeps its column, (start + n) mod 80, on the last row: 1910 + 2403
  // = 4313, column 73, so 1913. From 407, INT_MAX gives column 7 + 47 = 54; that sum does not fit
  // in 32 bits, so a plain int addition would overflow. Landing exactly on the end scrolls at once
  // here, where NextCell() would defer it.
  const Case cases[] = {
      {24, 23 * 80 + 70, 15, 23 * 80 + 5, true},
      {24, 23 * 80 + 70, 30 * 80 + 3, 23 * 80 + 73, true},  // many rows past: one scroll
      {24, 0, INT_MAX, 23 * 80 + 47, true},                 // INT_MAX mod 80 = 47
      {24, 5 * 80 + 7, INT_MAX, 23 * 80 + 54, true},
      {24, 24 * 80, 1, 23 * 80 + 1, true},
      {48, 47 * 80 + 79, 1, 47 * 80, true},  // landing one past the end scrolls too
      {1, 0, 80, 0, true},
      {24, 5 * 80 + 7, -1, 5 * 80 + 6, false},  // negative counts move back, stop at 0
      {24, 5 * 80 + 7, -1000, 0, false},
      {24, 5 * 80 + 7, INT_MIN, 0, false},
      {24, 24 * 80, INT_MIN, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lines " + std::to_string(c.lines) + ", from " + std::to_string(c.start) + ", n " +
                 std::to_string(c.n));
    TMainForm& f = Reset(c.lines, c.start);
    f.FTextScreen.CursorForward(c.n);
    EXPECT_EQ(f.FTextScreen.FCursor, c.cursor);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, Shifted(c.lines, c.scrolls ? -1 : 0)));
    EXPECT_EQ(LastCaretPos(), CaretAt(c.cursor));
  }
}

TEST_F(ScreenStoreTest, CursorToAndCursorToColumnClamp) {
  struct Case {
    const char* name;
    int lines, start;
    Op op;
    int cursor;
  };
  const auto to = [](int column, int row) {
    // The captures are by value because column and row are gone once the outer lambda returns;
    // references would dangle by the time the case runs.
    return [=](TMainForm& f) { f.FTextScreen.CursorTo(column, row); };
  };
  const auto col = [](int n) { return [=](TMainForm& f) { f.FTextScreen.CursorToColumn(n); }; };
  // Columns and rows count from 1, and 0 or less is taken as 1: column 20, row 10 is 9 * 80 + 19 =
  // 739. From one past the end, column 3 would be 1922, so the result is held to the last cell,
  // 1919.
  const Case cases[] = {
      {"to 0,0", 24, 500, to(0, 0), 0},
      {"to 1,1", 24, 500, to(1, 1), 0},
      {"to column 20, row 10", 24, 0, to(20, 10), 9 * 80 + 19},
      {"to 200,200", 24, 0, to(200, 200), 23 * 80 + 79},
      {"to 200,200 one row", 1, 0, to(200, 200), 79},
      {"to 200,200 48 rows", 48, 0, to(200, 200), 47 * 80 + 79},
      {"to INT_MIN", 24, 500, to(INT_MIN, INT_MIN), 0},
      {"to INT_MAX", 24, 0, to(INT_MAX, INT_MAX), 23 * 80 + 79},
      {"column 0", 24, 5 * 80 + 7, col(0), 5 * 80},
      {"column 1", 24, 5 * 80 + 7, col(1), 5 * 80},
      {"column 3", 24, 5 * 80 + 7, col(3), 5 * 80 + 2},
      {"column 120", 24, 5 * 80 + 7, col(120), 5 * 80 + 79},
      {"column INT_MIN", 24, 5 * 80 + 7, col(INT_MIN), 5 * 80},
      {"column INT_MAX", 24, 5 * 80 + 7, col(INT_MAX), 5 * 80 + 79},
      {"column from one past the end", 24, 24 * 80, col(3), 24 * 80 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = Reset(c.lines, c.start);
    c.op(f);
    EXPECT_EQ(f.FTextScreen.FCursor, c.cursor);
    // Out-of-range targets are clamped and never scroll, so the cells must be untouched.
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore()));
    EXPECT_EQ(LastCaretPos(), CaretAt(c.cursor));
  }
}

TEST_F(ScreenStoreTest, EraseRanges) {
  const Op toLineEnd = [](TMainForm& f) { f.FTextScreen.EraseToLineEnd(); };
  const Op toLineStart = [](TMainForm& f) { f.FTextScreen.EraseToLineStart(); };
  const Op line = [](TMainForm& f) { f.FTextScreen.EraseLine(); };
  const Op toScreenStart = [](TMainForm& f) { f.FTextScreen.EraseToScreenStart(); };
  const Op toScreenEnd = [](TMainForm& f) { f.FTextScreen.EraseToScreenEnd(); };
  const Op screen = [](TMainForm& f) { f.FTextScreen.EraseScreen(); };
  struct Case {
    const char* name;
    int lines, cursor;
    Op op;
    int first, last;  // cells [first, last) become blank
  };
  // The line erases to either side include the cursor cell: at 410, to line start blanks 400 to
  // 410. The screen erases take the cursor's whole row, so from 410 they blank 0 to 479 or 400 to
  // 1919. One past the end, some ranges are empty, but EraseLine() and EraseToScreenStart() reach
  // the row below the screen, so even at 48 rows the store needs that extra row, up to cell 3919.
  const Case cases[] = {
      {"to line end at cell 0", 24, 0, toLineEnd, 0, 80},
      {"to line end mid row", 24, 5 * 80 + 10, toLineEnd, 5 * 80 + 10, 6 * 80},
      {"to line end at the last cell", 24, 1919, toLineEnd, 1919, 1920},
      {"to line end one past", 24, 1920, toLineEnd, 0, 0},
      {"to line start at cell 0", 24, 0, toLineStart, 0, 1},
      {"to line start mid row", 24, 5 * 80 + 10, toLineStart, 5 * 80, 5 * 80 + 11},
      {"to line start one past", 24, 1920, toLineStart, 0, 0},
      {"line mid row", 24, 5 * 80 + 10, line, 5 * 80, 6 * 80},
      {"line one past: the row below", 24, 1920, line, 1920, 2000},
      {"line one past, 48 rows", 48, 3840, line, 3840, 3920},
      {"to screen start on row 5", 24, 5 * 80 + 10, toScreenStart, 0, 6 * 80},
      {"to screen start at cell 0", 24, 0, toScreenStart, 0, 80},
      {"to screen start one past", 24, 1920, toScreenStart, 0, 2000},
      {"to screen start one past, 48 rows", 48, 3840, toScreenStart, 0, 3920},
      {"to screen end on row 5", 24, 5 * 80 + 10, toScreenEnd, 5 * 80, 1920},
      {"to screen end one past", 24, 1920, toScreenEnd, 0, 0},
      {"screen, 48 rows", 48, 0, screen, 0, 3840},
      {"screen, one row", 1, 0, screen, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = Reset(c.lines, c.cursor);
    c.op(f);
    // Filling a full copy of the marked store also catches a cell blanked outside the range; equal
    // bounds fill nothing and expect no change.
    Store expected = MarkedStore();
    std::fill(expected.begin() + c.first, expected.begin() + c.last, kBlankCell);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
    EXPECT_EQ(f.FTextScreen.FCursor, c.cursor);
    EXPECT_EQ(ui.Count("SetCaretPos"), 0);
  }
}

TEST_F(ScreenStoreTest, PlaceCaretPutsTheCaretOnTheCursorCell) {
  // Caret positions are one cell in from the origin on both axes: x is (column + 1) * kCellW and y
  // is (row + 1) * kCellH. Cursor 407 is row 5, column 7, hence 8 widths and 6 heights.
  const std::pair<int, std::pair<int, int>> cases[] = {
      {0, {kCellW, kCellH}},
      {5 * 80 + 7, {kCellW * 8, kCellH * 6}},
      {23 * 80 + 79, {kCellW * 80, kCellH * 24}},
      {24 * 80, {kCellW, kCellH * 25}},
  };
  for (const auto& [cursor, pos] : cases) {
    TMainForm& f = Reset(24, cursor);
    f.PlaceCaret();
    EXPECT_EQ(LastCaretPos(), pos) << "cursor " << cursor;
  }
}

}  // namespace
