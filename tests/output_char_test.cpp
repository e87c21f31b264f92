// Character output: what one byte does by direction and hex mode, and how
// runs of bytes wrap, scroll and split a hex group over the last row.
#include "support/screen_fixture.h"

#include <string>
#include <vector>

namespace {

// Checks OutputChar by comparing the cell store and the cursor after one byte or a run of bytes. A
// test resets the form to a known cursor, sets the modes it needs, feeds the bytes and builds the
// expected store from MarkedStore, or from Shifted where the screen has scrolled. Untouched cells
// keep their marks, so a stray write elsewhere shows up as a difference. Cells are numbered row by
// row, 80 to a row, and R or X is ORed onto the character code.
constexpr std::uint16_t R = cfReceived;
constexpr std::uint16_t X = cfHexDigit;
constexpr std::uint16_t kBlank = kBlankCell;
constexpr int kStart = 3 * 80 + 5;  // row 3, column 5

class OutputCharTest : public ScreenFixture {
 protected:
  // Passes the bytes one at a time, so an escape sequence is put together by the screen across
  // calls of OutputChar.
  void Feed(const std::string& bytes, int received) {
    for (char byte : bytes) form->FTextScreen.OutputChar(static_cast<BYTE>(byte), received);
  }
};

// In hex mode a received byte takes four cells: itself or a dot, two upper-case digits and a
// blank. A local byte keeps to one cell. Local BS, LF and CR make their move first and then write
// a dot: LF from cell 245 goes to 325, puts the dot there and leaves the cursor at 326.
TEST_F(OutputCharTest, OneByteByDirectionAndHexMode) {
  struct Case {
    const char* name;
    BYTE byte;
    int received, hex, start;
    int cursor;
    int at;  // first cell written
    // Empty for a byte that only moves the cursor; nothing is copied then, and the value of at
    // does not matter.
    std::vector<std::uint16_t> cells;
  };
  const Case cases[] = {
      {"A received", 'A', 1, 0, kStart, kStart + 1, kStart, {'A' | R}},
      {"A received hex",
       'A',
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {'A' | R, '4' | X, '1' | X, kBlank}},
      {"A local", 'A', 0, 0, kStart, kStart + 1, kStart, {'A'}},
      {"A local hex", 'A', 0, 1, kStart, kStart + 1, kStart, {'A'}},
      {"0xFF received hex",
       0xFF,
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {0xFF | R, 'F' | X, 'F' | X, kBlank}},
      {"0xAB received hex: upper case",
       0xAB,
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {0xAB | R, 'A' | X, 'B' | X, kBlank}},
      {"TAB received hex",
       '\t',
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {'\t' | R, '0' | X, '9' | X, kBlank}},
      {"TAB local hex", '\t', 0, 1, kStart, kStart + 1, kStart, {'\t'}},
      {"ESC received, interpretation off", 0x1B, 1, 0, kStart, kStart + 1, kStart, {0x1B | R}},
      {"NUL received", 0, 1, 0, kStart, kStart + 1, kStart, {'.' | R}},
      {"NUL received hex",
       0,
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {'.' | R, '0' | X, '0' | X, kBlank}},
      {"NUL local", 0, 0, 0, kStart, kStart + 1, kStart, {'.'}},
      {"NUL local hex", 0, 0, 1, kStart, kStart + 1, kStart, {'.'}},
      {"BS received", 8, 1, 0, kStart, kStart - 1, 0, {}},
      {"BS received hex", 8, 1, 1, kStart, kStart + 4, kStart, {'.' | R, '0' | X, '8' | X, kBlank}},
      {"BS local", 8, 0, 0, kStart, kStart - 1, 0, {}},
      {"BS local hex", 8, 0, 1, kStart, kStart, kStart - 1, {'.'}},
      {"BS at cell 0", 8, 1, 0, 0, 0, 0, {}},
      {"BS local hex at cell 0", 8, 0, 1, 0, 1, 0, {'.'}},
      {"BS at column 0 goes to the row above", 8, 1, 0, 3 * 80, 2 * 80 + 79, 0, {}},
      {"LF received", '\n', 1, 0, kStart, kStart + 80, 0, {}},
      {"LF received hex",
       '\n',
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {'.' | R, '0' | X, 'A' | X, kBlank}},
      {"LF local", '\n', 0, 0, kStart, kStart + 80, 0, {}},
      {"LF local hex", '\n', 0, 1, kStart, kStart + 81, kStart + 80, {'.'}},
      {"CR received", '\r', 1, 0, kStart, 3 * 80, 0, {}},
      {"CR received hex",
       '\r',
       1,
       1,
       kStart,
       kStart + 4,
       kStart,
       {'.' | R, '0' | X, 'D' | X, kBlank}},
      {"CR local", '\r', 0, 0, kStart, 3 * 80, 0, {}},
      {"CR local hex", '\r', 0, 1, kStart, 3 * 80 + 1, 3 * 80, {'.'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& f = Reset(24, c.start);
    // Set after Reset and for each case, so that no case depends on the mode of the one before.
    f.FTextScreen.FHex = c.hex;
    f.FTextScreen.OutputChar(c.byte, c.received);
    Store expected = MarkedStore();
    std::copy(c.cells.begin(), c.cells.end(), expected.begin() + c.at);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
    EXPECT_EQ(f.FTextScreen.FCursor, c.cursor);
  }
}

// In the text modes TAB writes nothing and moves to the next multiple of 8,
// never past the last column; at the resting state below the last row it
// scrolls first, as the next character would.
TEST_F(OutputCharTest, TabMovesToTheNextStopOfTheRow) {
  struct Case {
    int startColumn, column;
  };
  // From 71 the next stop is 72, but from 72 it would be 80, so the cursor is held at 79. A TAB
  // already on a stop moves on by a full 8.
  const Case cases[] = {{0, 8}, {5, 8}, {7, 8}, {8, 16}, {71, 72}, {72, 79}, {78, 79}, {79, 79}};
  for (int received : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("received " + std::to_string(received) + ", column " +
                   std::to_string(c.startColumn));
      TMainForm& f = Reset(24, 3 * 80 + c.startColumn);
      f.FTextScreen.OutputChar('\t', received);
      EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore()));
      EXPECT_EQ(f.FTextScreen.FCursor, 3 * 80 + c.column);
    }
  }

  TMainForm& f = Reset(24, 24 * 80);
  // The TAB scrolls the screen up and starts from cell 1840, the last row's first, so it lands on
  // 1848. The x goes there without a second scroll and leaves the cursor at 1849.
  Feed("\tx", 1);
  Store expected = Shifted(24, -1);
  expected[23 * 80 + 8] = 'x' | R;
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
  EXPECT_EQ(f.FTextScreen.FCursor, 23 * 80 + 9);

  // Tab-aligned columns, as ps and /proc/cpuinfo print them.
  Reset(24, 0);
  // The first TAB goes from column 2 to 8. In the next row nine letters end at column 9, already
  // past that stop, so the second TAB goes to 16.
  Feed("ab\tc\r\nabcdefghi\tj", 1);
  EXPECT_EQ(f.FTextScreen.FCells[8], 'c' | R);
  EXPECT_EQ(f.FTextScreen.FCells[80 + 16], 'j' | R);
  EXPECT_EQ(f.FTextScreen.FCells[2], RowMark(0)) << "the TAB wrote a cell";
}

TEST_F(OutputCharTest, SequencesNeverReachTheScreenAlsoInHexMode) {
  for (int received : {0, 1}) {
    TMainForm& f = Reset(24, kStart);
    f.FTextScreen.FAnsi = 1;
    f.FTextScreen.FHex = 1;
    // The first sequence moves the cursor two cells right, the second sets a colour, and the last
    // is left unfinished. None may show as text or hex digits, so the two-cell move is the only
    // visible effect.
    Feed("\x1b[2C\x1b[32m\x1b(", received);
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, MarkedStore())) << "received " << received;
    EXPECT_EQ(f.FTextScreen.FCursor, kStart + 2);
  }
}

TEST_F(OutputCharTest, TextRunsWrapAndScroll) {
  // "A", "B", CR, LF: the text in the received mark, then column 0 of the next row.
  TMainForm& f = Reset(24, kStart);
  // A and B fill cells 245 and 246, CR goes back to 240 and LF down to 320.
  Feed("AB\r\n", 1);
  Store expected = MarkedStore();
  expected[kStart] = 'A' | R;
  expected[kStart + 1] = 'B' | R;
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
  EXPECT_EQ(f.FTextScreen.FCursor, 4 * 80);

  // LF without CR keeps the column.
  Reset(24, kStart);
  // LF takes the cursor from 246 to 326, where B is written. The reference f is still the one from
  // the first Reset, so these checks need Reset to keep the same form.
  Feed("A\nB", 1);
  EXPECT_EQ(f.FTextScreen.FCells[kStart + 81], 'B' | R);
  EXPECT_EQ(f.FTextScreen.FCursor, kStart + 82);

  // CR LF in hex mode: eight cells on the same row, no motion.
  Reset(24, kStart);
  f.FTextScreen.FHex = 1;
  Feed("\r\n", 1);
  expected = MarkedStore();
  const std::uint16_t eight[] = {'.' | R, '0' | X, 'D' | X, kBlank,
                                 '.' | R, '0' | X, 'A' | X, kBlank};
  std::copy(std::begin(eight), std::end(eight), expected.begin() + kStart);
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
  EXPECT_EQ(f.FTextScreen.FCursor, kStart + 8);

  // LF on the last row scrolls and keeps the column.
  Reset(24, 23 * 80 + 9);
  // Cell 1849 plus a row would be 1929, past the 1920 cells shown, so the rows move up and the
  // cursor stays at 1849.
  Feed("\n", 1);
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, Shifted(24, -1)));
  EXPECT_EQ(f.FTextScreen.FCursor, 23 * 80 + 9);
}

TEST_F(OutputCharTest, LastCellWaitsForTheNextCharacterToScroll) {
  for (int lines : {1, 24, 48}) {
    SCOPED_TRACE("lines " + std::to_string(lines));
    const int end = lines * 80;
    TMainForm& f = Reset(lines, end - 1);
    Feed("x", 1);
    Store expected = MarkedStore();
    expected[end - 1] = 'x' | R;
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
    // The cursor rests one past the last cell and nothing has scrolled yet; a full last row stays
    // whole until more text comes.
    EXPECT_EQ(f.FTextScreen.FCursor, end);

    Feed("y", 1);
    expected = Shifted(lines, -1);
    // With 24 lines x moves up from cell 1919 to 1839. With one line its row has scrolled away,
    // and end - 81 would be -1.
    if (lines > 1) expected[end - 81] = 'x' | R;
    expected[end - 80] = 'y' | R;
    EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
    EXPECT_EQ(f.FTextScreen.FCursor, end - 79);
  }
}

TEST_F(OutputCharTest, HexGroupSplitsOverTheLastRow) {
  TMainForm& f = Reset(24, 23 * 80 + 78);
  f.FTextScreen.FHex = 1;
  // A and 4 fill cells 1918 and 1919, the last two. The digit 1 finds the cursor at 1920, so the
  // scroll comes in the middle of the group.
  Feed("A", 1);
  Store expected = Shifted(24, -1);
  expected[22 * 80 + 78] = 'A' | R;  // scrolled up one row with the rest
  expected[22 * 80 + 79] = '4' | X;
  expected[23 * 80 + 0] = '1' | X;
  expected[23 * 80 + 1] = kBlank;
  EXPECT_TRUE(SameStore(f.FTextScreen.FCells, expected));
  EXPECT_EQ(f.FTextScreen.FCursor, 23 * 80 + 2);
}

}  // namespace
