// A scriptable serial device for tests. Attach() maps a port name to it, so
// CreateFileA on that name opens this device instead of a termios one; every
// communications call then works on the script below and is recorded.
// Single-threaded: there is no reader thread, delivered bytes are queued at once.
#pragma once

#include <windows.h>

#include "win32/modem_notice.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_seams {

class ScriptedSerial {
 public:
  // Maps portName (e.g. "COM3") to a fresh scripted device and returns it. The
  // map entry replaces only that name; other mappings stay.
  static std::shared_ptr<ScriptedSerial> Attach(const std::string& portName);
  // Removes every scripted device and the port names that lead to them; the
  // map of SetCommPortMapA stays.
  static void DetachAll();

  // ---- what the device will do
  void Deliver(const std::string& bytes);  // appended to the input queue
  void Deliver(const std::vector<std::uint8_t>& bytes);
  DWORD modemStatus = 0;    // MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON ...
  DWORD openError = 0;      // CreateFileA fails with this code when not 0
  DWORD setStateError = 0;  // SetCommState fails with this code when not 0
  DWORD closeError = 0;     // CloseHandle fails with this code when not 0
  DWORD escapeError = 0;    // EscapeCommFunction fails with this code when not 0
  DWORD statusError = 0;    // ClearCommError fails with this code when not 0
  DWORD outQueueFill = 0;   // cbOutQue reported by ClearCommError
  // How many bytes each WriteFile accepts, in order; when empty, all of them.
  std::deque<DWORD> writeAccepts;
  // When set, ReadFile fails and reads nothing (the count stays queued).
  bool failReads = false;
  // When set, the device has gone away as an unplugged adapter does: the
  // handle stays open, ClearCommError succeeds with CE_IOE and the queued
  // bytes stay readable, while WriteFile, SetCommState, GetCommModemStatus and
  // EscapeCommFunction fail with ERROR_DEVICE_NOT_CONNECTED. Clearing it plays
  // the device coming back. A successful CreateFileA clears it too (the open
  // found the device); openError decides whether the open succeeds.
  bool vanished = false;

  // ---- what the program did
  std::vector<std::uint8_t> written;  // every byte accepted by WriteFile
  std::vector<DWORD> writeSizes;      // n of every WriteFile call
  std::vector<DWORD> escapes;         // every EscapeCommFunction function
  bool breakOn = false;               // a SETBREAK took and no CLRBREAK since
  DCB lastDcb{};                      // the DCB of the last SetCommState
  int setStateCalls = 0;
  COMMTIMEOUTS timeouts{};
  DWORD inQueueSize = 0, outQueueSize = 0;  // from SetupComm
  int opens = 0, closes = 0;                // successful CreateFileA / CloseHandle
  int statusCalls = 0;                      // ClearCommError calls
  int modemStatusCalls = 0;                 // GetCommModemStatus calls
  int readCalls = 0;                        // ReadFile calls
  bool isOpen = false;

  // Plays DSR, CTS or DCD changing: sets modemStatus and calls the hook of
  // NotifyModemChange (at once, on the caller's thread) when the lines now
  // differ from what GetCommModemStatus last reported. modemStatus set
  // directly is seen at the next NotifyModemChange.
  void ChangeModemLines(DWORD lines);
  // Plays a device that cannot tell of line changes (a USB adapter without
  // TIOCMIWAIT): NotifyModemChange returns false from now on, and a hook armed
  // before is called once.
  void CannotWatchModemLines();

  std::deque<std::uint8_t> input;  // bytes not yet read
  // The hook of the device's NotifyArrival: Deliver calls it (at once, on the
  // caller's thread) once bytes are queued, and forgets it. A device closed
  // or destroyed forgets it too.
  std::function<void()> arrival;
  // The hook of the device's NotifyModemChange and the lines it compares.
  win32::ModemNotice modemNotice;
};

}  // namespace testing_seams
