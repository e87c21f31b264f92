// A host for a screen on its own: keeps the rows that scroll off, collects
// the replies, counts bells and cursor motions; and the text of a screen's
// rows as UTF-8, right halves of wide characters left out, trailing blanks
// dropped.
#pragma once

#include "screen/Clusters.h"
#include "screen/TerminalBackend.h"
#include "win32/cp1252.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

class RecordingHost : public TTerminalHost {
 public:
  TCell* RowScrollingOff(const TTerminalBackend& screen, int columns) override {
    kept.emplace_back(columns);
    return kept.back().data();
  }
  // The newest kept row comes back, as the view's keeping gives it.
  bool RowComingBack(const TTerminalBackend& screen, TCell* cells, int columns) override {
    if (kept.empty()) return false;
    std::vector<TCell> row = kept.back();
    kept.pop_back();
    row.resize(columns, TCell{' ', kColorReceived, kColorBackground});
    std::copy(row.begin(), row.end(), cells);
    return true;
  }
  void CursorMoved(const TTerminalBackend& screen) override { ++cursorMoves; }
  void Reply(const TTerminalBackend& screen, const char* bytes, std::size_t count) override {
    replies.append(bytes, count);
  }
  void Bell(const TTerminalBackend& screen) override { ++bells; }

  std::vector<std::vector<TCell>> kept;
  std::string replies;
  int cursorMoves = 0;
  int bells = 0;
};

inline std::string CellsText(const TCell* cells, int columns = kDefaultColumns) {
  QString text;
  for (int k = 0; k < columns; ++k) {
    if (cells[k].ch & caWideTail) continue;
    const char32_t ch = CellChar(cells[k]);
    if (cells[k].ch & caText)
      text += Cp1252ToUnicode(static_cast<std::uint8_t>(ch));
    else
      text += QString::fromStdU32String(ClusterText(ch));
  }
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text.toStdString();
}

inline std::string RowText(const TTerminalBackend& screen, int row) {
  TCell cells[kMaxColumns];
  screen.ReadRow(row, cells);
  return CellsText(cells, screen.Columns());
}
