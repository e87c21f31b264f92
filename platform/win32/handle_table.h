// The process's handle table: every HANDLE that CreateFileA gives out names
// one kernel object here, a serial device or a file. ReadFile, WriteFile and
// CloseHandle dispatch through it; the comm and file calls look their kind up.
//
// Thread safety. LookupHandle takes no lock: a handle is a slot of a fixed
// array and the lookup is two atomic loads, so the poll tick's one ReadFile
// per received byte costs no mutex. AddHandle and RemoveHandle are serialised
// by one mutex. A looked-up object stays valid until its handle is removed:
// using a handle on one thread while another closes it is the caller's race,
// as with a file descriptor; lookups of every other handle are unaffected by
// adds and removes on other threads. A handle that was closed (or never
// given out) looks up as nullptr, also after its slot was taken again: the
// slot keeps the whole handle value, and no value is given out twice.
#pragma once

#include <windows.h>

#include <memory>

namespace win32 {

class CommDevice;
struct InputRing;

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Each returns true on success, else false with a Windows code in *error.
  virtual bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) = 0;
  virtual bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) = 0;
  // On false the object stays in the table (the handle stays valid).
  virtual bool Close(DWORD* error) = 0;
  // The device behind a serial handle; nullptr for other kinds.
  virtual CommDevice* Comm() { return nullptr; }

  // The device's input queue that ReadFile takes one byte from in line,
  // without a call through the object; nullptr when it has none.
  InputRing* Input() const { return input_; }

 protected:
  KernelObject() = default;
  explicit KernelObject(InputRing* input) : input_(input) {}

 private:
  InputRing* const input_ = nullptr;
};

// How many handles may be open at once.
constexpr unsigned kHandleSlots = 4096;

// Adds an object; returns its new handle (never 0 or INVALID_HANDLE_VALUE),
// or INVALID_HANDLE_VALUE when kHandleSlots handles are open: the object is
// then destroyed, which releases what it holds.
HANDLE AddHandle(std::unique_ptr<KernelObject> object);
// The object of a handle, or nullptr (the caller then reports ERROR_INVALID_HANDLE).
KernelObject* LookupHandle(HANDLE handle);
// Removes and destroys the object of a handle.
void RemoveHandle(HANDLE handle);

// Openers behind CreateFileA, one per kind. Each returns nullptr with *error set.
std::unique_ptr<KernelObject> OpenCommObject(const char* name, DWORD access, DWORD share,
                                             DWORD* error);
std::unique_ptr<KernelObject> OpenFileObject(const char* path, DWORD access, DWORD share,
                                             DWORD disposition, DWORD* error);
// True when CreateFileA treats the name as a port name: it is in the device
// namespace ("\\.\" + name), is mapped by SetCommPortMapA or has the form
// "COM" followed by digits (any case).
bool IsPortName(const char* name);

}  // namespace win32
