// The text screen's model: what a cell holds, the size of the store, the
// cursor's range and the states of the escape-sequence interpreter. The store
// (FCells), the cursor (FCursor) and the interpreter's state (FEscState,
// FEscParam1, FEscParam2) are fields of TTextScreen (screen/TextScreen.h); the
// operations on them are its members in ScreenStore.cpp (writing, scrolling,
// moving, erasing), EscFeed.cpp and OutputChar.cpp.
//
// Cells. One cell is 16 bits: the low byte is its character, drawn unchanged
// in the screen font; above it at most one mark says where it came from and
// so its colour. A blank is a space without marks.
//
// Geometry. The screen is FColumns wide (kMinColumns to kMaxColumns) and FLines
// rows high (1 to kMaxLines), both set at run time; the cell of row r, column k
// is r x FColumns + k. The store holds one row more than the screen (the
// cursor's resting row below it).
//
// Cursor. FCursor is the index of the cell the next character fills, from 0 to
// FLines x FColumns inclusive. The last value, one past the last cell, is an
// ordinary resting state: writing the screen's last cell leaves the cursor
// there, on the row below the screen, and the scroll that makes room waits
// until the next cell is written. Every operation keeps the cursor in that
// range, whatever its arguments, so no cell outside the store is written.
#pragma once

#include <cstdint>

// Cell marks, above the character byte; a cell without one was typed and
// echoed, drawn green.
constexpr std::uint16_t cfReceived = 0x100;  // received from the port, drawn red
constexpr std::uint16_t cfHexDigit = 0x200;  // a hex digit of hex mode, drawn blue
constexpr std::uint16_t kBlankCell = 0x0020;

constexpr int kTabWidth = 8;  // a tab stop at every eighth column, from column 0
// The screen's size in cells: what it opens with, and the range a window of
// any size keeps it in.
constexpr int kDefaultColumns = 80;
constexpr int kMinColumns = 20;
constexpr int kMaxColumns = 500;
constexpr int kDefaultLines = 24;
constexpr int kMinLines = 2;  // the least a window's resize leaves; LINES may ask for 1
constexpr int kMaxLines = 200;
// The screen font's size in points when the settings give none.
constexpr int kDefaultFontSize = 8;

// The states of the escape-sequence interpreter (FEscState). A sequence may
// be split across any number of bytes fed one at a time.
enum TEscState : std::int32_t {
  esNormal = 0,   // outside a sequence
  esEscape = 1,   // after ESC
  esParam1 = 2,   // after ESC [, in the first parameter
  esParam2 = 3,   // in the second parameter
  esIgnored = 4,  // in a third or later parameter
  esPrivate = 5,  // after ESC [ and one of "<", "=", ">", "?": a private sequence
};

// Set while PaintScreen draws, for the whole program: a nested PaintScreen
// returns without drawing.
extern int ScreenPainting;
