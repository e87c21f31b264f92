// A host for a screen on its own: keeps the rows that scroll off, collects
// the replies, counts bells and cursor motions; and the text of a screen's
// rows as UTF-8, right halves of wide characters left out, trailing blanks
// dropped.
#pragma once

#include "screen/Clusters.h"
#include "screen/TerminalBackend.h"
#include "win32/cp1252.h"

#include <QString>

#include <string>
#include <vector>

class RecordingHost : public TTerminalHost {
 public:
  TCell* RowScrollingOff(const TTerminalBackend& screen) override {
    kept.emplace_back(kColumns);
    return kept.back().data();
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

inline std::string CellsText(const TCell* cells) {
  QString text;
  for (int k = 0; k < kColumns; ++k) {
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
  TCell cells[kColumns];
  screen.ReadRow(row, cells);
  return CellsText(cells);
}
