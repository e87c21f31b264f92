#include "win32/cp1252.h"

#include "win32/cp1252_table.h"

QChar Cp1252ToUnicode(std::uint8_t byte) {
  return QChar(win32::Cp1252Char(byte));
}

QString Cp1252ToString(const char* bytes, int length) {
  QString out;
  if (!bytes || length <= 0) return out;
  out.reserve(length);
  for (int i = 0; i < length; ++i) out.append(Cp1252ToUnicode(static_cast<std::uint8_t>(bytes[i])));
  return out;
}

int UnicodeToCp1252(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
  // 0x80..0x9F and beyond: the byte whose character it is. A C1 control code
  // point has a byte only where the code page leaves that byte unassigned.
  for (int i = 0; i < 32; ++i) {
    if (win32::kCp1252High[i] == ch) return 0x80 + i;
  }
  return -1;
}
