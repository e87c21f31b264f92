// TComPort: configuration, open, rate change and close of the COM device, and
// the byte, queue and modem-line operations on it.
#include "port/ComPort.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Copies text into a fixed array, cut to the array, always NUL-ended. The
// source may be the array itself. Returns false when the text was cut.
template <std::size_t N>
bool CopyFixed(char (&field)[N], const char* text) {
  if (text == field) return true;
  if (text == nullptr) text = "";
  const std::size_t n = static_cast<std::size_t>(std::find(text, text + N - 1, '\0') - text);
  std::memmove(field, text, n);
  field[n] = '\0';
  return text[n] == '\0';
}

// Ports are opened in the device namespace, where only port names resolve: a
// name that is none never reaches a file of that name.
constexpr char kDeviceNamespace[] = "\\\\.\\";

constexpr COMMTIMEOUTS kTimeouts = {MAXDWORD, 0, 0, 10, 5};

}  // namespace

TComPort::TComPort() {
  SetQueueSizes(32000, 4096);
}

TComPort::~TComPort() {
  Close();
}

void TComPort::SetPortName(const char* name) {
  FNameCut = !CopyFixed(FName, name);
}

void TComPort::SetBaudName(const char* baud) {
  CopyFixed(FBaud, baud);
}

void TComPort::SetCtsFlow(int on) {
  FLine.CtsFlow = on != 0;
}

int TComPort::CtsFlow() const {
  return FLine.CtsFlow ? 1 : 0;
}

std::int32_t TComPort::SetLine(const TLineSettings& line) {
  const TLineSettings before = FLine;
  FLine = line;
  if (!IsOpen()) return 0;
  DCB dcb;
  BuildLineSettings(&dcb);
  if (SetCommState(FHandle, &dcb)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_DEVICE_NOT_CONNECTED) return 0;
  FLine = before;
  FLastError = error == ERROR_INVALID_HANDLE ? oeSettingsRefused : static_cast<std::int32_t>(error);
  return -1;
}

void TComPort::SetQueueSizes(DWORD inQueue, DWORD outQueue) {
  FInQueueSize = inQueue;
  FOutQueueSize = outQueue;
  FXoffLim = static_cast<WORD>(inQueue / 10);
  FXonLim = static_cast<WORD>(inQueue / 100);
}

int TComPort::IsOpen() const {
  return FHandle != INVALID_HANDLE_VALUE ? 1 : 0;
}

void TComPort::BuildLineSettings(DCB* dcb) const {
  *dcb = DCB{};
  dcb->DCBlength = sizeof(DCB);

  char mode[sizeof FName + sizeof FBaud + 16];
  std::snprintf(mode, sizeof mode, "%s:%s,%c,%d,%d", FName, FBaud, FLine.Parity,
                static_cast<int>(FLine.DataBits), static_cast<int>(FLine.StopBits));
  BuildCommDCB(mode, dcb);  // the members below decide whatever it made of the text

  dcb->BaudRate = RateOfText(FBaud);
  dcb->fParity = 0;
  dcb->fOutxCtsFlow = FLine.CtsFlow ? 1u : 0u;
  dcb->fOutxDsrFlow = 0;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fDsrSensitivity = 0;
  dcb->fTXContinueOnXoff = 0;
  dcb->fOutX = FLine.XonXoff ? 1u : 0u;
  dcb->fInX = FLine.XonXoff ? 1u : 0u;
  dcb->fErrorChar = 0;
  dcb->fNull = 0;
  dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb->fAbortOnError = 0;
  dcb->wReserved = 0;
  dcb->XonLim = FXonLim;
  dcb->XoffLim = FXoffLim;
  dcb->XonChar = 0x11;
  dcb->XoffChar = 0x13;
  dcb->ByteSize = FLine.DataBits;
  dcb->Parity = ParityCode(FLine.Parity);
  dcb->StopBits = FLine.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
}

std::int32_t TComPort::ApplyLineSettings() {
  // A text that is no rate never reaches the device as some other rate.
  if (RateOfText(FBaud) == 0) {
    FLastError = oeBaudRate;
    Close();
    return -1;
  }
  DCB dcb;
  BuildLineSettings(&dcb);
  if (!SetCommState(FHandle, &dcb)) {
    const DWORD error = GetLastError();
    FLastError =
        error == ERROR_INVALID_HANDLE ? oeSettingsRefused : static_cast<std::int32_t>(error);
    Close();
    return -1;
  }
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(FHandle));
}

std::int32_t TComPort::Open() {
  if (IsOpen()) {
    Close();
    // A handle that would not close is kept rather than lost: the open fails
    // with the close error.
    if (IsOpen()) {
      FLastError = static_cast<std::int32_t>(GetLastError());
      return -1;
    }
  }
  FDetached = 0;
  FRefusalsSeen = 0;
  if (FNameCut) {
    FLastError = ERROR_FILE_NOT_FOUND;
    return -1;
  }
  char device[sizeof kDeviceNamespace + sizeof FName];
  std::snprintf(device, sizeof device, "%s%s", kDeviceNamespace, FName);
  FHandle =
      CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (FHandle == INVALID_HANDLE_VALUE) {
    FLastError = static_cast<std::int32_t>(GetLastError());
    return -1;
  }
  SetupComm(FHandle, FInQueueSize, FOutQueueSize);
  COMMTIMEOUTS timeouts = kTimeouts;
  SetCommTimeouts(FHandle, &timeouts);
  const std::int32_t result = ApplyLineSettings();
  if (result < 0) return result;
  // A fresh open raises both lines; a later change of rate or framing leaves
  // them as the user set them.
  SetDTR();
  SetRTS();
  return result;
}

std::int32_t TComPort::SetBaud(const char* baud) {
  SetBaudName(baud);
  if (!IsOpen()) return -1;
  return ApplyLineSettings();
}

int TComPort::Close() {
  if (!IsOpen()) return 1;
  ClearDTR();
  ClearRTS();
  if (CloseHandle(FHandle)) {
    FHandle = INVALID_HANDLE_VALUE;
    FDetached = 0;
    return 1;
  }
  DWORD errors = 0;
  COMSTAT stat{};
  ClearCommError(FHandle, &errors, &stat);
  const DWORD code = GetLastError();
  char text[40];
  std::snprintf(text, sizeof text, "Close COM Error: %lX", static_cast<unsigned long>(code));
  MessageBoxA(nullptr, text, FName, MB_TASKMODAL | MB_ICONINFORMATION);
  SetLastError(code);  // for a caller that reports it after the box
  return 0;
}

int TComPort::WriteByte(BYTE byte) {
  DWORD written = 0;
  WriteFile(FHandle, &byte, 1, &written, nullptr);
  return written == 1 ? 1 : 0;
}

DWORD TComPort::Write(DWORD count, const void* bytes) {
  DWORD written = 0;
  WriteFile(FHandle, bytes, count, &written, nullptr);
  return written;
}

DWORD TComPort::InQueue() {
  if (!IsOpen()) return 0;
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(FHandle, &errors, &stat)) return 0;
  // Line errors are not kept; a device that went away (or came back) is.
  const std::int32_t wasDetached = FDetached;
  FDetached = (errors & CE_IOE) != 0 ? 1 : 0;
  if (wasDetached != 0 && FDetached == 0) Reattached();
  return stat.cbInQue;
}

// A device that took a vanished one's place runs with the settings as they
// are now, which may have changed while it was away, and with the lines the
// user left, not as a fresh open raises them.
void TComPort::Reattached() {
  DCB dcb;
  BuildLineSettings(&dcb);
  SetCommState(FHandle, &dcb);
  if (FWantDTR != 0)
    RaiseLine(SETDTR, FDTR);
  else
    DropLine(CLRDTR, FDTR);
  if (FWantRTS != 0)
    RaiseLine(SETRTS, FRTS);
  else
    DropLine(CLRRTS, FRTS);
}

WORD TComPort::OutQueueFree() {
  if (!IsOpen()) return 0;
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(FHandle, &errors, &stat)) return 0;
  // A network port holds up to 64 KiB waiting: more than the queue's size
  // leaves no room, not the room of a 16-bit difference that wrapped.
  if (stat.cbOutQue >= FOutQueueSize) return 0;
  return static_cast<WORD>(std::min<DWORD>(FOutQueueSize - stat.cbOutQue, 0xFFFF));
}

DWORD TComPort::ModemStatus() {
  DWORD status = 0;
  if (!GetCommModemStatus(FHandle, &status)) return 0;
  return status;
}

int TComPort::GetCTS() {
  return (ModemStatus() & MS_CTS_ON) != 0 ? 1 : 0;
}

int TComPort::GetDSR() {
  return (ModemStatus() & MS_DSR_ON) != 0 ? 1 : 0;
}

int TComPort::GetDCD() {
  return (ModemStatus() & MS_RLSD_ON) != 0 ? 1 : 0;
}

// A line counts as raised only when the raise succeeded, and as dropped only
// when the drop did: a refused drop leaves it counted as raised.
int TComPort::RaiseLine(DWORD function, std::int32_t& state) {
  state = EscapeCommFunction(FHandle, function);
  return state;
}

int TComPort::DropLine(DWORD function, std::int32_t& state) {
  const BOOL ok = EscapeCommFunction(FHandle, function);
  state = ok ? 0 : 1;
  return ok ? 1 : 0;
}

int TComPort::SetDTR() {
  FWantDTR = 1;
  return RaiseLine(SETDTR, FDTR);
}

int TComPort::ClearDTR() {
  FWantDTR = 0;
  return DropLine(CLRDTR, FDTR);
}

int TComPort::SetRTS() {
  FWantRTS = 1;
  return RaiseLine(SETRTS, FRTS);
}

int TComPort::ClearRTS() {
  FWantRTS = 0;
  return DropLine(CLRRTS, FRTS);
}

int TComPort::SetBreak() {
  return IsOpen() && EscapeCommFunction(FHandle, SETBREAK) ? 1 : 0;
}

int TComPort::ClearBreak() {
  return IsOpen() && EscapeCommFunction(FHandle, CLRBREAK) ? 1 : 0;
}

COMMLINK TComPort::Link() const {
  COMMLINK link{COMMLINK_LOCAL, COMMLINK_OPEN, ERROR_SUCCESS, 0, 0};
  if (IsOpen()) GetCommLink(FHandle, &link);
  return link;
}

bool TComPort::TakeRefusal(COMMCONFIRM* confirm) {
  const COMMLINK link = Link();
  if (link.Refusals == FRefusalsSeen) return false;
  FRefusalsSeen = link.Refusals;
  if (!GetCommConfirm(FHandle, confirm)) return false;
  if (confirm->Known) {
    const DCB& runs = confirm->Confirmed;
    std::snprintf(FBaud, sizeof FBaud, "%lu", static_cast<unsigned long>(runs.BaudRate));
    FLine.DataBits = runs.ByteSize;
    FLine.Parity = ParityOfCode(runs.Parity);
    FLine.StopBits = runs.StopBits == TWOSTOPBITS ? 2 : 1;
    FLine.XonXoff = runs.fOutX != 0;
    FLine.CtsFlow = runs.fOutxCtsFlow != 0;
  }
  return true;
}
