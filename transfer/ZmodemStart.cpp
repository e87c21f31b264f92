// The ZMODEM start as a matcher that carries its progress across blocks.
#include "transfer/ZmodemStart.h"

#include <cstring>

namespace {

constexpr BYTE kStart[] = {'*', '*', 0x18, 'B', '0', '0'};
constexpr int kStartSize = sizeof kStart;

}  // namespace

long TZmodemStart::Scan(const BYTE* bytes, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    // Outside a start, on to the next asterisk at once: this runs over every
    // byte received while no transfer runs.
    if (FMatched == 0) {
      const void* star = std::memchr(bytes + i, '*', count - i);
      if (star == nullptr) return -1;
      i = static_cast<DWORD>(static_cast<const BYTE*>(star) - bytes);
    }
    const BYTE byte = bytes[i];
    if (byte == kStart[FMatched]) {
      if (++FMatched == kStartSize) {
        FMatched = 0;
        return static_cast<long>(i) + 1;
      }
    } else if (byte == '*') {
      // Only the opening asterisks repeat in the start: "***" still ends in
      // the two it begins with.
      FMatched = FMatched == 2 ? 2 : 1;
    } else {
      FMatched = 0;
    }
  }
  return -1;
}
