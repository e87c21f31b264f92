// Windows-1252, the character set of the screen's bytes and of typed keys.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// The character a byte stands for; the five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) and the control bytes stand for the code point of the same value.
QChar Cp1252ToUnicode(std::uint8_t byte);
QString Cp1252ToString(const char* bytes, int length);
// The byte of a character, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char32_t ch);
