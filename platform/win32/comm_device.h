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

class KernelObject;
struct InputRing;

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
  // *commErrors takes the CE_ flags: CE_IOE while the device is gone.
  virtual bool Status(COMSTAT* stat, DWORD* commErrors, DWORD* error) = 0;
  virtual bool ModemStatus(DWORD* status, DWORD* error) = 0;
  virtual bool Escape(DWORD function, DWORD* error) = 0;
  // Releases the device; on false the device stays usable and the handle open.
  virtual bool Close(DWORD* error) = 0;
  // The input queue that ReadFile may take single bytes from in line, ahead
  // of Read; nullptr when the device has none (Read takes every byte). It
  // lives as long as the device.
  virtual InputRing* Input() { return nullptr; }
  // Calls hook once, the next time bytes come into the empty input queue or
  // the device goes away, or at once when bytes are queued already; then
  // forgets it. It may be called
  // on another thread than the caller's (the reader's), and it is never
  // called after the device was given another hook (a null one forgets it)
  // or was destroyed. A device that cannot tell never calls it.
  virtual void NotifyArrival(std::function<void()> hook) {}
  // Calls hook once, the next time DSR, CTS or DCD read otherwise than the
  // last ModemStatus reported them (at once when they do already), or the
  // device goes away or comes back; then forgets it. It may be called on
  // another thread than the caller's, never after the device was given
  // another hook (a null one forgets it) or was destroyed. Returns false, and
  // keeps no hook, when the device cannot tell of changes (it has no modem
  // lines, or its driver cannot wait for them): the caller then reads
  // ModemStatus now and then. A device that learns so only later calls the
  // hook once then, so that the caller's next call hears the refusal.
  virtual bool NotifyModemChange(std::function<void()> hook) { return false; }
  // The kind of line and its connection (GetCommLink); a local device is
  // always open.
  virtual COMMLINK Link() { return COMMLINK{COMMLINK_LOCAL, COMMLINK_OPEN, ERROR_SUCCESS, 0, 0}; }
  // What the far end confirmed of the line settings (GetCommConfirm); false
  // for a device that takes them in SetState or refuses them there, whose
  // settings are those SetState took.
  virtual bool Confirm(COMMCONFIRM* confirm) { return false; }
};

// NotifyArrival of the device behind a serial handle. False when the handle
// names no serial device.
bool NotifyCommArrival(HANDLE handle, std::function<void()> hook);

// NotifyModemChange of the device behind a serial handle. False when the
// handle names no serial device or the device cannot tell of changes.
bool NotifyCommModemChange(HANDLE handle, std::function<void()> hook);

// Opens a device for a resolved path. Returns nullptr with *error set on failure.
using CommDeviceOpener = std::function<std::unique_ptr<CommDevice>(DWORD* error)>;

// Test seam: a path registered here opens the given device instead of a
// termios device. Registering an empty opener removes the path.
void RegisterCommDevice(const std::string& path, CommDeviceOpener opener);

// Test seam: maps a port name (compared without case) to a device path ahead
// of the settings map. Overlay entries survive SetCommPortMapA; an empty path
// removes the entry. Used with RegisterCommDevice by platform/testing.
void SetPortOverlay(const std::string& portName, const std::string& path);
// Removes every overlay entry and every device registered by RegisterCommDevice.
void ClearCommSeams();

// The device path a port name resolves to: the overlay first, then the map of
// SetCommPortMapA, then COM1..COM9 -> /dev/ttyS0../dev/ttyS8; a name in the
// device namespace ("\\.\COM3") resolves as the name after the prefix.
// *isPort tells whether CreateFileA treats the name as a port at all (in the
// device namespace, mapped, or "COM" and digits); an empty result for a port
// name means it resolves nowhere.
std::string ResolvePortName(const std::string& name, bool* isPort);

// The one place that opens a serial device path: OpenWithoutWaiting with
// O_RDWR|O_NONBLOCK, refusing anything but a character device
// (ERROR_FILE_NOT_FOUND: a port name never opens an ordinary file), then
// flock(LOCK_EX|LOCK_NB) (held elsewhere: ERROR_ACCESS_DENIED) and TIOCEXCL
// (refused by the device: ignored). Returns the descriptor, or -1 with *error
// set by PortOpenError: a device that refuses permission (EACCES, EPERM:
// ERROR_ACCESS_DENIED too) is remembered for the thread's
// GetCommPermissionGroupA.
int OpenPortDescriptor(const std::string& path, DWORD* error);

// Releases a descriptor of OpenPortDescriptor: clears the exclusive flag (on a
// pseudo-terminal it outlives the descriptor while the master stays open, and
// would refuse every later open but root's), drops the lock and closes it. The
// descriptor is gone afterwards whatever close() reports.
void ClosePortDescriptor(int fd);

// Wraps a device in the kernel object the handle table keeps. The object
// remembers the last DCB and time-outs for GetCommState and GetCommTimeouts.
std::unique_ptr<KernelObject> MakeCommObject(std::unique_ptr<CommDevice> device);

}  // namespace win32
