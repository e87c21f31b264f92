// One byte onto the screen: offered to the escape interpreter first (when it is
// on), then NUL, BS, TAB, LF and CR, then a character cell, and in hex mode a
// received byte's two hexadecimal digits and a blank. Every cell is taken from
// NextCell, so a group that does not fit on the last row is split by a scroll.
#include "screen/TextScreen.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kNothing = -1;

std::uint16_t HexDigitCell(unsigned nibble) {
  return static_cast<std::uint16_t>("0123456789ABCDEF"[nibble & 0xFu]) | cfHexDigit;
}

}  // namespace

// Tab stops stand at every eighth column from column 0; the last column is the
// farthest a TAB goes. At the resting state below the last row the scroll
// that the next character would make comes first, so the cursor stays on the
// screen.
void TTextScreen::TabForward() {
  if (FCursor >= FLines * FColumns) ScrollUp(1);
  const std::int32_t column = FCursor % FColumns;
  const std::int32_t stop = std::min((column / kTabWidth + 1) * kTabWidth, FColumns - 1);
  FCursor += stop - column;
}

int TTextScreen::OutputCharInFull(BYTE byte, int received) {
  if (FAnsi != 0 && EscFeed(byte) == 1) return 1;

  const std::uint16_t mark = received != 0 ? cfReceived : 0;
  // A received byte in hex mode is always shown as four cells and never moves
  // the cursor by itself.
  const bool hexGroup = received != 0 && FHex != 0;
  int shown = byte;  // every byte but these is a character, control characters included
  if (byte <= 0x0D) {
    const int dot = FHex != 0 ? '.' : kNothing;
    switch (byte) {
      case 0x00:  // NUL: a dot in every mode
        shown = '.';
        break;
      case 0x08:  // BS: one cell back through the flat order, nothing erased
        if (!hexGroup && FCursor > 0) --FCursor;
        shown = dot;
        break;
      case 0x09:  // TAB: in the text modes the next tab stop, nothing written
        if (FHex == 0) {
          TabForward();
          shown = kNothing;
        }
        break;
      case 0x0A: {  // LF: next row, same column (column 0 with the implicit CR)
        const bool implicitCr = FImplicitCR != 0 && received != 0 && !hexGroup;
        if (!hexGroup) FCursor += FColumns;
        if (implicitCr) FCursor -= FCursor % FColumns;
        if (FCursor >= FLines * FColumns) ScrollUp(implicitCr ? 1 : 0);
        shown = dot;
        break;
      }
      case 0x0D:  // CR: column 0
        if (!hexGroup) FCursor = (FCursor / FColumns) * FColumns;
        shown = dot;
        break;
      default:
        break;
    }
  }

  if (shown != kNothing) FCells[NextCell()] = static_cast<std::uint16_t>(shown) | mark;
  if (hexGroup) {
    FCells[NextCell()] = HexDigitCell(byte >> 4);
    FCells[NextCell()] = HexDigitCell(byte);
    FCells[NextCell()] = kBlankCell;
  }
  return 0;
}
