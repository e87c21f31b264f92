// TTerminalView: the mouse selection over the view, its text and word
// selection.
#include "screen/Clusters.h"
#include "screen/TerminalView.h"
#include "win32/cp1252.h"

#include <algorithm>
#include <cstring>

namespace {

// The character of a cell as Unicode: a text cell's byte is Windows-1252;
// a character with combining marks counts as its base.
char32_t CellUnicode(const TCell& cell) {
  const std::uint32_t ch = CellChar(cell);
  if ((cell.ch & caText) != 0) return Cp1252ToUnicode(static_cast<std::uint8_t>(ch)).unicode();
  return ch >= kFirstCluster ? ClusterText(ch)[0] : ch;
}

}  // namespace

bool IsWordCell(const TCell& cell) {
  const char32_t ch = CellUnicode(cell);
  if (ch != 0 && ch < 0x80 && std::strchr("_-.:/\\~@#%&+=?", static_cast<int>(ch)) != nullptr)
    return true;
  return QChar::isLetterOrNumber(ch);
}

TCellPos TTerminalView::CellAt(int x, int y) const {
  // Points in the margins and beyond the last row or column count as the
  // nearest cell. Integer division rounds towards 0, so the clamp comes after
  // a floor of the offsets from the grid's corner.
  const auto floorDiv = [](int value, int size) {
    return size > 0 ? (value >= 0 ? value / size : -((-value + size - 1) / size)) : 0;
  };
  const int column = std::clamp(floorDiv(x - ScreenLeft(), FCellWidth), 0, FScreen->Columns() - 1);
  const int row = std::clamp(floorDiv(y - FCellHeight, FCellHeight), 0, std::max(FLines - 1, 0));
  return {FScrollback.Pushed() - FViewOffset + row, column};
}

const TCell* TTerminalView::LineCells(std::int64_t line, TCell* live, int* width) const {
  const std::int64_t row = line - FScrollback.Pushed();
  *width = 0;
  if (row < 0) return FScrollback.Line(line, width);
  if (row >= FLines) return nullptr;
  FScreen->ReadRow(static_cast<int>(row), live);
  *width = FScreen->Columns();
  return live;
}

bool TTerminalView::SelectedColumns(std::int64_t line, int width, int* first, int* last) const {
  if (!FSelection) return false;
  const TCellPos& start = std::min(FSelAnchor, FSelExtent);
  const TCellPos& end = std::max(FSelAnchor, FSelExtent);
  if (line < start.line || line > end.line) return false;
  *first = line == start.line ? start.column : 0;
  const int edge = FScreen->Columns() - 1;
  *last = line == end.line && end.column != edge ? end.column : std::max(width, edge + 1) - 1;
  return true;
}

QString TTerminalView::SelectedText() const {
  QString text;
  if (!FSelection) return text;
  const std::int64_t first = std::min(FSelAnchor, FSelExtent).line;
  const std::int64_t last = std::max(FSelAnchor, FSelExtent).line;
  for (std::int64_t line = first; line <= last; ++line) {
    if (line > first) text += QLatin1Char('\n');
    TCell live[kMaxColumns];
    int width = 0;
    const TCell* cells = LineCells(line, live, &width);
    int from = 0, to = 0;
    // A line no longer kept (dropped from a full ring) reads as empty.
    if (cells == nullptr || !SelectedColumns(line, width, &from, &to)) continue;
    to = std::min(to, width - 1);
    while (to >= from && CellChar(cells[to]) == ' ') --to;
    for (int k = from; k <= to; ++k) {
      if ((cells[k].ch & caWideTail) != 0) continue;  // its character is in the left half
      if ((cells[k].ch & caText) == 0) {
        text += QString::fromStdU32String(ClusterText(CellChar(cells[k])));
        continue;
      }
      const char32_t ch = CellUnicode(cells[k]);
      text += QString::fromUcs4(&ch, 1);
    }
  }
  return text;
}

void TTerminalView::SelectWord(TCellPos at) {
  TCell live[kMaxColumns];
  int width = 0;
  const TCell* cells = LineCells(at.line, live, &width);
  if (cells == nullptr) return;
  int first = at.column, last = at.column;
  if (at.column < width && IsWordCell(cells[at.column])) {
    while (first > 0 && IsWordCell(cells[first - 1])) --first;
    while (last < width - 1 && IsWordCell(cells[last + 1])) ++last;
  }
  FSelAnchor = {at.line, first};
  FSelExtent = {at.line, last};
  FSelection = true;
}

void TTerminalView::ClearSelection() {
  FSelection = false;
}
