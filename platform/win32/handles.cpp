// The handle table and the calls that work on any handle.
#include "win32/handle_table.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace win32 {
namespace {

std::mutex tableLock;
std::map<std::intptr_t, std::unique_ptr<KernelObject>> table;
std::intptr_t nextHandle = 0x100;

std::intptr_t Key(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

}  // namespace

HANDLE AddHandle(std::unique_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> guard(tableLock);
  const std::intptr_t key = nextHandle;
  nextHandle += 4;  // like the system's: multiples of four, never reused soon
  table.emplace(key, std::move(object));
  return reinterpret_cast<HANDLE>(key);
}

KernelObject* LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(tableLock);
  auto it = table.find(Key(handle));
  return it == table.end() ? nullptr : it->second.get();
}

void RemoveHandle(HANDLE handle) {
  std::unique_ptr<KernelObject> doomed;
  {
    std::lock_guard<std::mutex> guard(tableLock);
    auto it = table.find(Key(handle));
    if (it == table.end()) return;
    doomed = std::move(it->second);
    table.erase(it);
  }
}

}  // namespace win32

using win32::KernelObject;
using win32::LookupHandle;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD, HANDLE) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_GEN_FAILURE;
  std::unique_ptr<KernelObject> object =
      win32::IsPortName(name) ? win32::OpenCommObject(name, access, shareMode, &error)
                              : win32::OpenFileObject(name, access, shareMode, disposition, &error);
  if (!object) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return win32::AddHandle(std::move(object));
}

BOOL CloseHandle(HANDLE handle) {
  KernelObject* object = LookupHandle(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!object->Close(&error)) {
    SetLastError(error);
    return FALSE;
  }
  win32::RemoveHandle(handle);
  return TRUE;
}

namespace {

// ReadFile and WriteFile: *done (when given) is 0 for an unknown handle, else
// what moved, also when the call failed part way.
template <typename Move>
BOOL MoveBytes(HANDLE handle, LPDWORD done, Move move) {
  if (done != nullptr) *done = 0;
  KernelObject* object = LookupHandle(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD count = 0;
  DWORD error = ERROR_SUCCESS;
  const bool ok = move(*object, &count, &error);
  if (done != nullptr) *done = count;
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD n, LPDWORD read, LPOVERLAPPED) {
  return MoveBytes(handle, read, [&](KernelObject& object, DWORD* count, DWORD* error) {
    return object.Read(buffer, n, count, error);
  });
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED) {
  return MoveBytes(handle, written, [&](KernelObject& object, DWORD* count, DWORD* error) {
    return object.Write(buffer, n, count, error);
  });
}
