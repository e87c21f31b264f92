// The screen of the text modes: the cell store, the cursor and the escape
// interpreter of screen/Screen.h, fed byte by byte. Its modes (rows, hex,
// escape interpretation) are set by the view before each block it feeds.
// The operations are in ScreenStore.cpp (writing, scrolling, moving,
// erasing), EscFeed.cpp and OutputChar.cpp.
#pragma once

#include "screen/Screen.h"
#include "screen/TerminalBackend.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class TTextScreen final : public TTerminalBackend {
 public:
  explicit TTextScreen(TTerminalHost& host);

  // ---------------------------------------------------------------- modes
  std::int32_t FLines = kDefaultLines;
  std::int32_t FColumns = kDefaultColumns;
  std::int32_t FHex = 0;
  std::int32_t FAnsi = 0;        // not 0: escape sequences are carried out
  std::int32_t FImplicitCR = 0;  // not 0: a received LF also returns to column 0

  // ---------------------------------------------------------------- state
  // FLines + 1 rows of FColumns cells, blanked by the constructor.
  std::vector<std::uint16_t> FCells;
  std::int32_t FCursor = 0;
  std::int32_t FEscState = esNormal;
  std::int32_t FEscParam1 = 0;
  std::int32_t FEscParam2 = 0;

  // ---------------------------------------------------------------- the back end
  void Feed(const std::uint8_t* bytes, std::size_t count, int received) override;
  void ReadRow(int row, TCell* cells) const override;
  TCursor Cursor() const override;
  void Clear() override;
  // A new size. Each row keeps what fits of its cells (the rest of a wider
  // row is blank); a cursor row that no longer fits scrolls rows off the top
  // first, so the rows above it stay in the host's keeping.
  void Resize(int columns, int rows) override;
  int Columns() const override { return FColumns; }

  // ---------------------------------------------------------------- store and cursor
  std::int32_t NextCell();
  void ScrollUp(int startOfLine);
  void ScrollUpOnly();
  void ScrollDown();
  void CursorToColumn(std::int32_t n);
  void CursorDown();
  // Column 0 of the next row, scrolling on the last row: a new line.
  void CursorToNextLine();
  void CursorUp();
  void CursorForward(std::int32_t n);
  void CursorTo(std::int32_t column, std::int32_t row);
  void EraseToLineEnd();
  void EraseToLineStart();
  void EraseLine();
  void EraseToScreenStart();
  void EraseToScreenEnd();
  void EraseScreen();

  // ---------------------------------------------------------------- escape sequences, output
  int EscFeed(BYTE byte);
  int OutputChar(BYTE byte, int received);
  int OutputCharInFull(BYTE byte, int received);
  // Moves the cursor to the next tab stop of its row (screen/OutputChar.cpp).
  void TabForward();

 private:
  // The host hears of each cursor motion, as the caret follows it.
  void CursorMoved() { FHost.CursorMoved(*this); }

  TTerminalHost& FHost;
  // A digit of the first escape parameter has come since ESC [: a marker byte
  // after it no longer opens a private sequence.
  bool FEscDigitSeen = false;
};

// The cell the next character fills, scrolling first when the cursor rests
// below the last row. Defined here, as OutputChar takes it for every cell.
inline std::int32_t TTextScreen::NextCell() {
  if (FCursor >= FLines * FColumns) ScrollUp(1);
  return FCursor++;
}

// One byte onto the screen (screen/OutputChar.cpp). Defined here for its
// common case, the character cell of any byte but NUL, BS, TAB, LF and CR
// without escape interpretation or hex mode, as Feed gives it every byte of a
// block; OutputCharInFull takes every case.
inline int TTextScreen::OutputChar(BYTE byte, int received) {
  constexpr unsigned kOwnMeaning = 1u << 0x00 | 1u << 0x08 | 1u << 0x09 | 1u << 0x0A | 1u << 0x0D;
  if (FAnsi != 0 || FHex != 0 || (byte <= 0x0D && ((kOwnMeaning >> byte) & 1u) != 0))
    return OutputCharInFull(byte, received);
  FCells[NextCell()] = static_cast<std::uint16_t>(byte | (received != 0 ? cfReceived : 0));
  return 0;
}
