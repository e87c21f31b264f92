// Spots a ZMODEM sender's start in what the device sends: the request for a
// receiver, the hex header ZRQINIT, "**" ZDLE "B00" (as `sz file` on the
// device sends it). The tick runs it over each received block; it remembers a
// part seen at the end of one block for the next.
#pragma once

#include <windows.h>

class TZmodemStart {
 public:
  // The offset in bytes just past the start, or -1 when it is not there (yet).
  long Scan(const BYTE* bytes, DWORD count);
  void Reset() { FMatched = 0; }

 private:
  int FMatched = 0;  // bytes of the start seen so far
};
