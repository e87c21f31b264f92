// One byte onto the screen: offered to the escape interpreter first (when it is
// on), then NUL, BS, LF and CR, then a character cell, and in hex mode a
// received byte's two hexadecimal digits and a blank. Every cell is taken from
// NextCell, so a group that does not fit on the last row is split by a scroll.
#include "screen/TextScreen.h"

#include <cstdint>

namespace {

constexpr int kNothing = -1;

std::uint16_t HexDigitCell(unsigned nibble) {
  return static_cast<std::uint16_t>("0123456789ABCDEF"[nibble & 0xFu]) | cfHexDigit;
}

}  // namespace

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
      case 0x0A:  // LF: next row, same column
        if (!hexGroup) FCursor += kColumns;
        if (FCursor >= FLines * kColumns) ScrollUp(0);
        shown = dot;
        break;
      case 0x0D:  // CR: column 0
        if (!hexGroup) FCursor = (FCursor / kColumns) * kColumns;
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
