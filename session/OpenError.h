// The text that explains an open or reconfiguration of a port that failed:
// "Cannot open NAME." and, after "\n\r", the detail; the window shows it in a
// box, a run without one on standard error. Both texts are cut to their
// buffers, whatever the length of the port's name. Access denied stands both
// for a port held by another program and for a device the user may not open;
// the platform tells which, and only the first is "locked".
#pragma once

#include "port/ComPort.h"

#include <cstdint>
#include <string>

// port may be nullptr (no name then).
std::string OpenErrorText(const TComPort* port, std::int32_t code);
