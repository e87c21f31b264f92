// The line keys of the settings file's [SETTINGS]: DATABITS, PARITY,
// STOPBITS, XONXOFF, CTSCTRL, ENTER and IMPLICITCR. A key that is absent or
// holds no known value reads as its default; at close a key is written only
// when its value differs from what was read, and no other line changes.
#pragma once

#include "port/LineSettings.h"

struct TLineKeys {
  TLineSettings Line;
  TEnterSends Enter = esCR;
  bool ImplicitCR = false;
};

// From the file at path (the defaults for a file that is not there).
TLineKeys LoadLineKeys(const char* path);
// Writes the keys of now that differ from read. False when a write failed.
bool SaveLineKeys(const char* path, const TLineKeys& read, const TLineKeys& now);
