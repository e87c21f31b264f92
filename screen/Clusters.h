// Characters with combining marks in a packed cell. A cell holds one 21-bit
// character; a base character with marks after it (e + U+0301) gets a number
// of its own above Unicode's range instead, which this table turns back into
// its characters. Numbers are given out in order of first use, for the
// program's life; once the range is used up, a new cluster keeps only its
// base character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint32_t kFirstCluster = 0x110000;

// The cell character for count characters (the first the base): the base
// itself when count is 1.
std::uint32_t ClusterChar(const std::uint32_t* chars, std::size_t count);

// The characters of a cell character: itself, or its cluster's.
std::u32string ClusterText(std::uint32_t ch);
