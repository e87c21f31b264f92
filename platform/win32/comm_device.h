// The one small interface between the communications calls and a serial
// device. The termios device (a real port or a pseudo-terminal) and the
// scriptable test device of platform/testing both implement it, so both sit in
// the same handle table and go through the same calls of windows.h.
//
// Every operation returns true on success; on failure it returns false and
// stores a Windows error code in *error (never 0).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace win32 {

class CommDevice {
 public:
  virtual ~CommDevice() = default;

  virtual bool Setup(DWORD inQueue, DWORD outQueue, DWORD* error) = 0;
  virtual bool SetTimeouts(const COMMTIMEOUTS& timeouts, DWORD* error) = 0;
  virtual bool SetState(const DCB& dcb, DWORD* error) = 0;
  // Never waits: takes what the input queue holds, up to n bytes.
  virtual bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) = 0;
  // Waits at most the write time-out; a short *written is success.
  virtual bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) = 0;
  virtual bool Status(COMSTAT* stat, DWORD* error) = 0;
  virtual bool ModemStatus(DWORD* status, DWORD* error) = 0;
  virtual bool Escape(DWORD function, DWORD* error) = 0;
  // Releases the device; on false the device stays usable and the handle open.
  virtual bool Close(DWORD* error) = 0;
};

// Opens a device for a resolved path. Returns nullptr with *error set on failure.
using CommDeviceOpener = std::function<std::unique_ptr<CommDevice>(DWORD* error)>;

// Test seam: a path registered here opens the given device instead of a
// termios device. Registering an empty opener removes the path.
void RegisterCommDevice(const std::string& path, CommDeviceOpener opener);

// The device path a port name resolves to (map first, then COM1..9 ->
// /dev/ttyS0..8). Empty when the name is a port name that resolves nowhere;
// nullopt-like "not a port" is reported through *isPort = false.
std::string ResolvePortName(const std::string& name, bool* isPort);

}  // namespace win32
