// The upper control range of Windows-1252: the character each byte 0x80..0x9F
// stands for. The five bytes the code page leaves unassigned stand for the code
// point of the same value. Every other byte is its Latin-1 code point. Shared by
// the message box (win32) and the toolkit's character conversion (vcl).
#pragma once

namespace win32 {

inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The character a Windows-1252 byte stands for.
inline constexpr char16_t Cp1252Char(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t{byte};
}

}  // namespace win32
