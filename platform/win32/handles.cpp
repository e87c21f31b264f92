// The handle table and the calls that work on any handle.
#include "win32/handle_table.h"
#include "win32/input_ring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace win32 {
namespace {

constexpr std::intptr_t kFirstHandle = 0x100;
constexpr std::intptr_t kHandleStep = 4;  // like the system's: multiples of four

// A slot holds one open handle: its value (0 when free), its object and the
// object's input queue (a copy, one step nearer to ReadFile). The value is
// published after the others, so a lookup that finds the value also finds
// them.
struct Slot {
  std::atomic<std::intptr_t> key{0};
  std::atomic<KernelObject*> object{nullptr};
  std::atomic<InputRing*> input{nullptr};
};

std::array<Slot, kHandleSlots> slots;
std::mutex tableLock;                  // serialises AddHandle and RemoveHandle
std::intptr_t nextKey = kFirstHandle;  // under tableLock

std::intptr_t Key(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

// The slot a handle value lives in; handle values go round the slots in turn,
// so a closed handle's slot is the last one to be taken again.
Slot* SlotOf(std::intptr_t key) {
  if (key < kFirstHandle || (key - kFirstHandle) % kHandleStep != 0) return nullptr;
  return &slots[static_cast<std::size_t>((key - kFirstHandle) / kHandleStep) % kHandleSlots];
}

// The slot of an open handle, or nullptr; here for ReadFile and WriteFile to
// take in line, once per received byte.
inline const Slot* Find(HANDLE handle) {
  const std::intptr_t key = Key(handle);
  const Slot* slot = SlotOf(key);
  if (slot == nullptr || slot->key.load(std::memory_order_acquire) != key) return nullptr;
  return slot;
}

KernelObject* ObjectOf(HANDLE handle) {
  const Slot* slot = Find(handle);
  return slot != nullptr ? slot->object.load(std::memory_order_relaxed) : nullptr;
}

}  // namespace

HANDLE AddHandle(std::unique_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> guard(tableLock);
  for (unsigned tries = 0; tries < kHandleSlots; ++tries) {
    const std::intptr_t key = nextKey;
    nextKey += kHandleStep;
    Slot* slot = SlotOf(key);
    if (slot->key.load(std::memory_order_relaxed) != 0) continue;
    slot->input.store(object->Input(), std::memory_order_relaxed);
    slot->object.store(object.release(), std::memory_order_relaxed);
    slot->key.store(key, std::memory_order_release);
    return reinterpret_cast<HANDLE>(key);
  }
  return INVALID_HANDLE_VALUE;
}

KernelObject* LookupHandle(HANDLE handle) {
  return ObjectOf(handle);
}

void RemoveHandle(HANDLE handle) {
  std::unique_ptr<KernelObject> doomed;
  {
    std::lock_guard<std::mutex> guard(tableLock);
    const std::intptr_t key = Key(handle);
    Slot* slot = SlotOf(key);
    if (slot == nullptr || slot->key.load(std::memory_order_relaxed) != key) return;
    slot->key.store(0, std::memory_order_relaxed);
    slot->input.store(nullptr, std::memory_order_relaxed);
    doomed.reset(slot->object.exchange(nullptr, std::memory_order_relaxed));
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
  const HANDLE handle = win32::AddHandle(std::move(object));
  SetLastError(handle != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : ERROR_TOO_MANY_OPEN_FILES);
  return handle;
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
  // The object counts straight into the caller's variable.
  DWORD unreported = 0;
  DWORD* count = done != nullptr ? done : &unreported;
  *count = 0;
  KernelObject* object = win32::ObjectOf(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!move(*object, count, &error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD n, LPDWORD read, LPOVERLAPPED) {
  // The poll tick reads every received byte with a call of its own: one byte
  // of a serial device's queue is taken here, without a call through the
  // object, and the device is asked only when that cannot be done.
  if (n == 1) {
    const win32::Slot* slot = win32::Find(handle);
    win32::InputRing* input =
        slot != nullptr ? slot->input.load(std::memory_order_relaxed) : nullptr;
    if (input != nullptr && input->TakeOne(static_cast<std::uint8_t*>(buffer))) {
      if (read != nullptr) *read = 1;
      return TRUE;
    }
  }
  return MoveBytes(handle, read, [&](KernelObject& object, DWORD* count, DWORD* error) {
    return object.Read(buffer, n, count, error);
  });
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED) {
  return MoveBytes(handle, written, [&](KernelObject& object, DWORD* count, DWORD* error) {
    return object.Write(buffer, n, count, error);
  });
}
