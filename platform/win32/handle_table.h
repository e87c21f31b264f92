// The process's handle table: every HANDLE that CreateFileA gives out names
// one kernel object here, a serial device or a file. ReadFile, WriteFile and
// CloseHandle dispatch through it; the comm and file calls look their kind up.
#pragma once

#include <windows.h>

#include <memory>

namespace win32 {

class CommDevice;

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
};

// Adds an object; returns its new handle (never 0 or INVALID_HANDLE_VALUE).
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
