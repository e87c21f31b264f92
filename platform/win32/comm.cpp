// The communications calls: each looks its handle up, checks that it names a
// serial device and hands the call to the device behind it.
#include "win32/comm_device.h"
#include "win32/handle_table.h"

#include <memory>
#include <utility>

namespace win32 {
namespace {

// A DCB as a freshly opened port reports it before any SetCommState.
DCB DefaultDcb() {
  // Value-initialising zeroes what is not set below, so the flow control flags start off.
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = 9600;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

class CommObject final : public KernelObject {
 public:
  // The base is initialised before device_, so device->Input() is read while the parameter still
  // owns the device; the move comes after. The device must not be null, as it is dereferenced
  // here.
  explicit CommObject(std::unique_ptr<CommDevice> device)
      : KernelObject(device->Input()), device_(std::move(device)) {}

  bool Read(void* buffer, DWORD n, DWORD* read, DWORD* error) override {
    return device_->Read(buffer, n, read, error);
  }
  bool Write(const void* buffer, DWORD n, DWORD* written, DWORD* error) override {
    return device_->Write(buffer, n, written, error);
  }
  // device_ is kept whatever the result, so after a refused close the object still has a device to
  // work with.
  bool Close(DWORD* error) override { return device_->Close(error); }
  CommDevice* Comm() override { return device_.get(); }

  // GetCommState and GetCommTimeouts answer from these two copies without asking the device. The
  // setters store here only what the device accepted; until then the defaults are reported, with
  // every time-out 0.
  DCB dcb = DefaultDcb();
  COMMTIMEOUTS timeouts{};

 private:
  std::unique_ptr<CommDevice> device_;
};

// The comm object of a handle, or nullptr with ERROR_INVALID_HANDLE set (also
// for a file handle: the comm calls do not apply to it).
CommObject* LookupComm(HANDLE handle) {
  KernelObject* object = LookupHandle(handle);
  // The cast gives nullptr for any other kind of kernel object, so an unknown handle and a wrong
  // kind end in the same error.
  auto* comm = object != nullptr ? dynamic_cast<CommObject*>(object) : nullptr;
  if (comm == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return comm;
}

// The same for a call whose argument is required: ERROR_INVALID_PARAMETER
// when it is null.
CommObject* LookupComm(HANDLE handle, const void* required) {
  // The handle is checked first: a bad handle with a null argument reports ERROR_INVALID_HANDLE,
  // not ERROR_INVALID_PARAMETER.
  CommObject* comm = LookupComm(handle);
  if (comm == nullptr || required != nullptr) return comm;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

BOOL Result(bool ok, DWORD error) {
  if (!ok) {
    // A failure reported without a code becomes ERROR_GEN_FAILURE, so a FALSE result never comes
    // with ERROR_SUCCESS. On success the last error is left as it was.
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::unique_ptr<KernelObject> MakeCommObject(std::unique_ptr<CommDevice> device) {
  return std::make_unique<CommObject>(std::move(device));
}

bool NotifyCommArrival(HANDLE handle, std::function<void()> hook) {
  CommObject* comm = LookupComm(handle);
  if (comm == nullptr) return false;
  // True says only that the device was given the hook; a device that cannot tell of arrivals keeps
  // the default, which ignores it.
  comm->Comm()->NotifyArrival(std::move(hook));
  return true;
}

bool NotifyCommModemChange(HANDLE handle, std::function<void()> hook) {
  CommObject* comm = LookupComm(handle);
  return comm != nullptr && comm->Comm()->NotifyModemChange(std::move(hook));
}

}  // namespace win32

using win32::CommObject;
using win32::LookupComm;
using win32::Result;

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue) {
  CommObject* comm = LookupComm(handle);
  if (comm == nullptr) return FALSE;
  DWORD error = ERROR_SUCCESS;
  const bool ok = comm->Comm()->Setup(inQueue, outQueue, &error);
  return Result(ok, error);
}

BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
  CommObject* comm = LookupComm(handle, timeouts);
  if (comm == nullptr) return FALSE;
  DWORD error = ERROR_SUCCESS;
  // The device decides first: after a refusal the stored copy still holds the time-outs in force
  // before the call.
  if (!comm->Comm()->SetTimeouts(*timeouts, &error)) return Result(false, error);
  comm->timeouts = *timeouts;
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
  CommObject* comm = LookupComm(handle, timeouts);
  if (comm == nullptr) return FALSE;
  *timeouts = comm->timeouts;
  return TRUE;
}

BOOL SetCommState(HANDLE handle, LPDCB dcb) {
  CommObject* comm = LookupComm(handle, dcb);
  if (comm == nullptr) return FALSE;
  DWORD error = ERROR_SUCCESS;
  if (!comm->Comm()->SetState(*dcb, &error)) return Result(false, error);
  comm->dcb = *dcb;
  return TRUE;
}

BOOL GetCommState(HANDLE handle, LPDCB dcb) {
  CommObject* comm = LookupComm(handle, dcb);
  if (comm == nullptr) return FALSE;
  *dcb = comm->dcb;
  return TRUE;
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function) {
  CommObject* comm = LookupComm(handle);
  if (comm == nullptr) return FALSE;
  DWORD error = ERROR_SUCCESS;
  const bool ok = comm->Comm()->Escape(function, &error);
  return Result(ok, error);
}

BOOL GetCommModemStatus(HANDLE handle, LPDWORD status) {
  // Cleared ahead of the lookup, so that even a bad handle leaves no stale line states with the
  // caller. The null test is needed because LookupComm refuses a null status only afterwards.
  if (status != nullptr) *status = 0;
  CommObject* comm = LookupComm(handle, status);
  if (comm == nullptr) return FALSE;
  DWORD error = ERROR_SUCCESS;
  DWORD lines = 0;
  const bool ok = comm->Comm()->ModemStatus(&lines, &error);
  *status = ok ? lines : 0;
  return Result(ok, error);
}

BOOL GetCommLink(HANDLE handle, COMMLINK* link) {
  CommObject* comm = LookupComm(handle, link);
  if (comm == nullptr) return FALSE;
  *link = comm->Comm()->Link();
  return TRUE;
}

BOOL GetCommConfirm(HANDLE handle, COMMCONFIRM* confirm) {
  CommObject* comm = LookupComm(handle, confirm);
  if (comm == nullptr) return FALSE;
  // False means the device settles its line in SetState, so the stored DCB is what it runs. The
  // reset drops whatever Confirm may have written.
  if (!comm->Comm()->Confirm(confirm)) {
    *confirm = COMMCONFIRM{};
    confirm->Known = TRUE;
    confirm->Confirmed = comm->dcb;
  }
  return TRUE;
}

BOOL ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT stat) {
  if (errors != nullptr) *errors = 0;
  // Both outputs are optional, so only the handle is checked, and the device is asked even when
  // both are null.
  CommObject* comm = LookupComm(handle);
  if (comm == nullptr) return FALSE;
  COMSTAT local{};
  DWORD commErrors = 0;
  DWORD error = ERROR_SUCCESS;
  // Status fills locals, so on failure *stat keeps its old contents while *errors stays 0.
  if (!comm->Comm()->Status(&local, &commErrors, &error)) return Result(false, error);
  if (errors != nullptr) *errors = commErrors;
  if (stat != nullptr) *stat = local;
  return TRUE;
}
