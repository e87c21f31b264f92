/*
 * Copies text, spelling out bytes below 0x20 and 0x7F in hex.
 */
#include "cli/Printable.h"

#include <cstdio>

std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}
