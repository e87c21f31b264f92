// What every device call but reading must do on a port whose device went
// away, whichever device stands behind the handle: fail with
// ERROR_DEVICE_NOT_CONNECTED and leave its out-parameters at nothing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// dcb is offered to SetCommState; it must differ from what the port runs at.
inline void ExpectDeviceCallsRefusedWhileGone(HANDLE port, DCB dcb) {
  DWORD written = 9;
  DWORD lines = 9;
  const std::vector<std::pair<const char*, std::function<BOOL()>>> calls = {
      {"WriteFile", [&] { return WriteFile(port, "x", 1, &written, nullptr); }},
      {"SetCommState", [&] { return SetCommState(port, &dcb); }},
      {"GetCommModemStatus", [&] { return GetCommModemStatus(port, &lines); }},
      {"EscapeCommFunction SETDTR", [&] { return EscapeCommFunction(port, SETDTR); }},
      {"EscapeCommFunction CLRDTR", [&] { return EscapeCommFunction(port, CLRDTR); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(call());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  }
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(lines, 0u);
}
