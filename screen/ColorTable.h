// The colours of packed cells (screen/Cell.h) as red, green and blue values,
// 0xRRGGBB: the xterm palette's 256, the terminal's own named colours, and
// the colours programs give by their values, which get a number of their own
// at first use. Numbers are given out until the 16-bit range is used up;
// after that a new colour takes the nearest colour of the palette's cube and
// grey ramp.
#pragma once

#include <cstdint>

// The value of a cell colour; black for a number not given out.
std::uint32_t CellRgb(std::uint16_t color);

// The number of a colour given by its values.
std::uint16_t DirectColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
