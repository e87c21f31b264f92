// A window whose screen is set up for checking the cell store: every row of
// the store, the row below the screen included, is filled with its own row
// mark, so a comparison of the whole store shows which rows moved, which were
// blanked and that nothing outside the expected range changed.
#pragma once

#include "support/form_fixture.h"

#include <algorithm>
#include <vector>
#include <cstdint>
#include <sstream>
#include <string>

using Store = std::vector<std::uint16_t>;

class ScreenFixture : public FormFixture {
 protected:
  static constexpr int kCellW = 7;
  static constexpr int kCellH = 13;

  // The mark of row r: "@" + r, unique for every row of the store.
  static std::uint16_t RowMark(int row) { return static_cast<std::uint16_t>('@' + row); }

  // The store as Reset() leaves it: the screen's rows and the one below.
  Store MarkedStore() const {
    Store s(form->FTextScreen.FCells.size());
    for (std::size_t i = 0; i < s.size(); ++i)
      s[i] = RowMark(static_cast<int>(i) / kDefaultColumns);
    return s;
  }

  // Builds the form once; then sets the rows, marks every row of its text
  // screen, puts the cursor at `cursor`, hex mode and escape interpretation
  // off and the interpreter outside a sequence, and forgets caret calls.
  TMainForm& Reset(int lines, int cursor = 0) {
    if (!form) Create();
    TMainForm& f = *form;
    f.FLines = lines;
    f.FCellWidth = kCellW;
    f.FCellHeight = kCellH;
    f.FHex = 0;
    f.FAnsi = 0;
    f.FView.ApplyModes();
    TTextScreen& s = f.FTextScreen;
    const Store marked = MarkedStore();
    s.FCells = marked;
    s.FCursor = cursor;
    s.FEscState = esNormal;
    s.FEscParam1 = 0;
    s.FEscParam2 = 0;
    ui.Clear();
    return f;
  }

  // The store after the screen rows moved by `shift` rows (positive: contents
  // down, negative: up), rows moved in from outside the screen blank; rows
  // below the screen are left as marked.
  Store Shifted(int lines, int shift) const {
    Store s = MarkedStore();
    for (int row = 0; row < lines; ++row) {
      const int from = row - shift;
      const std::uint16_t cell = (from >= 0 && from < lines) ? RowMark(from) : kBlankCell;
      std::fill_n(s.begin() + row * kDefaultColumns, kDefaultColumns, cell);
    }
    return s;
  }

  // Whole-store comparison naming the first differing cell.
  static ::testing::AssertionResult SameStore(const Store& actual, const Store& expected) {
    if (actual.size() != expected.size())
      return ::testing::AssertionFailure()
             << "the store holds " << actual.size() << " cells, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
      if (actual[i] != expected[i]) {
        std::ostringstream what;
        what << "cell " << i << " (row " << i / kDefaultColumns << ", column "
             << i % kDefaultColumns << ") is 0x" << std::hex << actual[i] << ", expected 0x"
             << expected[i];
        return ::testing::AssertionFailure() << what.str();
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Where the last SetCaretPos put the caret; {-1, -1} when none was called.
  std::pair<int, int> LastCaretPos() const {
    for (auto it = ui.caretCalls.rbegin(); it != ui.caretCalls.rend(); ++it) {
      if (it->call == "SetCaretPos") return {it->a, it->b};
    }
    return {-1, -1};
  }

  // The caret position of a cursor cell.
  static std::pair<int, int> CaretAt(int cursor) {
    return {kCellW + (cursor % kDefaultColumns) * kCellW,
            kCellH + (cursor / kDefaultColumns) * kCellH};
  }
};
