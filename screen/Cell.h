// The packed cell of the view: what the scrollback keeps, the selection reads
// and the painting draws, whichever screen the row came from. Eight bytes: a
// character with its attributes, and a foreground and a background colour.
//
// Character. The low 21 bits hold a Unicode code point, or above Unicode's
// range the number of a character with combining marks (screen/Clusters.h);
// a cell of the text screen (caText) holds its Windows-1252 byte there
// instead, drawn as the text modes draw it. A blank is a space. The right
// half of a wide character is a cell of its own (caWideTail) holding no
// character.
//
// Colours. 0 to 255 are the 256 colours of the xterm palette; the named
// colours below are the terminal's own (received red, typed green, hex-digit
// blue, black, the emulation's light grey); from kFirstDirectColor on, colours given by their red,
// green and blue values, numbered in order of first use (screen/ColorTable.h).
#pragma once

#include "screen/Screen.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr std::uint32_t kCharMask = 0x1FFFFF;
// Attributes, above the character.
constexpr std::uint32_t caBold = 1u << 21;
constexpr std::uint32_t caUnderline = 1u << 22;  // single, or with caUnderline2 double
constexpr std::uint32_t caItalic = 1u << 23;
constexpr std::uint32_t caReverse = 1u << 24;     // foreground and background swapped
constexpr std::uint32_t caHidden = 1u << 25;      // the character is not drawn
constexpr std::uint32_t caWide = 1u << 26;        // the left half of a character two cells wide
constexpr std::uint32_t caWideTail = 1u << 27;    // its right half
constexpr std::uint32_t caText = 1u << 28;        // a Windows-1252 byte of the text modes
constexpr std::uint32_t caUnderline2 = 1u << 29;  // alone: curly underline
constexpr std::uint32_t caStrike = 1u << 30;
constexpr std::uint32_t caBlink = 1u << 31;
constexpr std::uint32_t caUnderlines = caUnderline | caUnderline2;

constexpr std::uint16_t kColorReceived = 256;     // red: the default foreground
constexpr std::uint16_t kColorLocal = 257;        // green: typed and echoed
constexpr std::uint16_t kColorHexDigit = 258;     // blue: the digits of hex mode
constexpr std::uint16_t kColorBackground = 259;   // black: the default background
constexpr std::uint16_t kColorDefaultText = 260;  // light grey: the emulation's default text
constexpr std::uint16_t kFirstDirectColor = 261;

// Trivial, so that a ring of them is reserved without touching its memory.
struct TCell {
  std::uint32_t ch;
  std::uint16_t fg;
  std::uint16_t bg;
};
static_assert(sizeof(TCell) == 8);
static_assert(std::is_trivial_v<TCell>);

inline bool operator==(const TCell& a, const TCell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg;
}
inline bool operator!=(const TCell& a, const TCell& b) {
  return !(a == b);
}

inline std::uint32_t CellChar(const TCell& cell) {
  return cell.ch & kCharMask;
}

// A cell of the text screen (screen/Screen.h) in the packed form: its byte,
// and the colour of its mark on black. TextRow packs a row of them, a load, a
// table look-up and a store a cell, as rows scroll off the text screen.
namespace text_cell {
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a cell is read as one 64-bit word");
constexpr std::uint64_t Colors(std::uint16_t fg) {
  return std::uint64_t{fg} << 32 | std::uint64_t{kColorBackground} << 48;
}
// By the mark bits: typed, received, hex digit, and both (received wins).
constexpr std::uint64_t kByMark[4] = {Colors(kColorLocal), Colors(kColorReceived),
                                      Colors(kColorHexDigit), Colors(kColorReceived)};
inline std::uint64_t Packed(std::uint16_t cell) {
  return (cell & 0xFFu) | caText | kByMark[cell >> 8 & 3u];
}
}  // namespace text_cell

inline TCell TextCell(std::uint16_t cell) {
  const std::uint64_t packed = text_cell::Packed(cell);
  TCell out;
  std::memcpy(&out, &packed, sizeof out);
  return out;
}

inline void TextRow(const std::uint16_t* cells, TCell* row, int columns) {
  for (int k = 0; k < columns; ++k) {
    const std::uint64_t packed = text_cell::Packed(cells[k]);
    std::memcpy(&row[k], &packed, sizeof packed);
  }
}
