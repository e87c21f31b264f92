// The DCB values every serial device kind refuses before it tries anything:
// what SetCommState answers with ERROR_INVALID_PARAMETER whatever the device.
#pragma once

#include <windows.h>

namespace win32 {

// BaudRate above 0, ByteSize 5..8, Parity up to SPACEPARITY, StopBits up to
// TWOSTOPBITS; one and a half stop bits only with five data bits (where the
// kernel's CSTOPB and RFC 2217's stop size 3 mean exactly that).
inline bool ValidDcb(const DCB& dcb) {
  if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS) {
    return false;
  }
  return dcb.StopBits != ONE5STOPBITS || dcb.ByteSize == 5;
}

}  // namespace win32
