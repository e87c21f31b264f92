// TTerminalView: finding text in the scrollback and the live screen, row by row
// (a match lies within one row). The match is held by line number, so it
// stays on its text while rows move into the scrollback; once its row leaves
// the ring the next search starts again from the newest row. A match is
// selected, offered as the primary selection and scrolled into view.
#include "screen/Clusters.h"
#include "screen/TerminalView.h"

#include "vcl/clipboard.h"
#include "win32/cp1252.h"

#include <algorithm>

namespace {

// The character of a cell as Unicode: a text cell's byte is Windows-1252;
// a character with combining marks is found by its base.
char32_t CellUnicode(const TCell& cell) {
  const std::uint32_t ch = CellChar(cell);
  if ((cell.ch & caText) != 0) return Cp1252ToUnicode(static_cast<std::uint8_t>(ch)).unicode();
  return ch >= kFirstCluster ? ClusterText(ch)[0] : ch;
}

// A row's text, one character a cell (a wide character's right half as a
// blank), so that an index is a column.
QString RowText(const TCell* cells, int width) {
  QString text;
  text.reserve(width);
  for (int k = 0; k < width; ++k) {
    const char32_t ch = (cells[k].ch & caWideTail) != 0 ? U' ' : CellUnicode(cells[k]);
    text += ch <= 0xFFFF ? QChar(static_cast<char16_t>(ch)) : QChar(u'\uFFFD');
  }
  return text;
}

}  // namespace

bool TTerminalView::FindText(const QString& text, bool matchCase, TFindFrom from) {
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const std::int64_t oldest = FScrollback.Pushed() - FScrollback.Count();
  const std::int64_t newest = FScrollback.Pushed() + FLines - 1;
  const bool kept = FMatchFound && FMatchLine >= oldest && FMatchLine <= newest;
  if (from == ffNewest || !kept) from = ffNewest;
  const bool older = from != ffNewer;
  std::int64_t line = from == ffNewest ? newest : FMatchLine;
  for (; line >= oldest && line <= newest; line += older ? -1 : 1) {
    TCell live[kMaxColumns];
    int width = 0;
    const TCell* cells = LineCells(line, live, &width);
    if (cells == nullptr) continue;
    const QString row = RowText(cells, width);
    int at = -1;
    if (from == ffNewest || line != FMatchLine) {
      at = older ? row.lastIndexOf(text, -1, cs) : row.indexOf(text, 0, cs);
    } else if (older) {
      at = FMatchColumn > 0 ? row.lastIndexOf(text, FMatchColumn - 1, cs) : -1;
    } else {
      at = row.indexOf(text, FMatchColumn + 1, cs);
    }
    if (at < 0) continue;
    ShowMatch(line, at, std::min<int>(text.size(), width - at));
    return true;
  }
  return false;
}

void TTerminalView::ShowMatch(std::int64_t line, int column, int length) {
  FMatchFound = true;
  FMatchLine = line;
  FMatchColumn = column;
  FSelAnchor = {line, column};
  FSelExtent = {line, column + std::max(length, 1) - 1};
  FSelection = true;
  Clipboard().SetSelectionText(SelectedText());
  // A kept row comes to the middle of the view; a live row shows the live
  // screen.
  const std::int64_t above = FScrollback.Pushed() - line;
  if (above > 0) {
    const std::int64_t offset = above + FLines / 2;
    ScrollViewTo(static_cast<int>(std::min<std::int64_t>(offset, FScrollback.Count())));
  } else {
    ScrollViewTo(0);
  }
  PaintScreen();
}

void TTerminalView::EndSearch() {
  FMatchFound = false;
  ScrollViewTo(0);
}
