// One byte onto the screen: offered to the escape interpreter first (when it is
// on), then NUL, BS, LF and CR, then a character cell, and in hex mode a
// received byte's two hexadecimal digits and a blank. Every cell is taken from
// NextCell, so a group that does not fit on the last row is split by a scroll.
#include "app/MainDlg.h"

#include <cstdint>

namespace {

constexpr int kNothing = -1;

std::uint16_t HexDigitCell(unsigned nibble) {
  return static_cast<std::uint16_t>("0123456789ABCDEF"[nibble & 0xFu]) | cfHexDigit;
}

}  // namespace

int TMainForm::OutputChar(BYTE byte, int received) {
  if (FAnsi != 0 && EscFeed(byte) == 1) return 1;

  // A received byte in hex mode is always shown as four cells and never moves
  // the cursor by itself.
  const bool motion = received == 0 || FHex == 0;
  const int dot = FHex != 0 ? '.' : kNothing;
  int shown = kNothing;
  switch (byte) {
    case 0x00:  // NUL: a dot in every mode
      shown = '.';
      break;
    case 0x08:  // BS: one cell back through the flat order, nothing erased
      if (motion && FCursor > 0) --FCursor;
      shown = dot;
      break;
    case 0x0A:  // LF: next row, same column
      if (motion) FCursor += kColumns;
      if (FCursor >= FLines * kColumns) ScrollUp(0);
      shown = dot;
      break;
    case 0x0D:  // CR: column 0
      if (motion) FCursor = (FCursor / kColumns) * kColumns;
      shown = dot;
      break;
    default:  // every other byte is a character, control characters included
      shown = byte;
      break;
  }

  if (shown != kNothing) {
    const std::uint16_t mark = received != 0 ? cfReceived : 0;
    FCells[NextCell()] = static_cast<std::uint16_t>(shown) | mark;
  }
  if (received != 0 && FHex != 0) {
    FCells[NextCell()] = HexDigitCell(byte >> 4);
    FCells[NextCell()] = HexDigitCell(byte);
    FCells[NextCell()] = kBlankCell;
  }
  return 0;
}
