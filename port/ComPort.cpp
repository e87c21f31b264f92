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

struct RateRow {
  const char* baud;
  const char* code;    // rate code of the mode string
  DWORD explicitRate;  // 0: the rate comes from the mode string
};

// Texts compared exactly. Rates the mode string cannot express get ":19" and
// an explicit rate; any text not found here runs at the 19200 of ":19".
constexpr RateRow kRates[] = {
    {"300", ":30", 0},         {"600", ":60", 0},         {"1200", ":12", 0},
    {"2400", ":24", 0},        {"4800", ":48", 0},        {"9600", ":96", 0},
    {"19200", ":19", 0},       {"110", ":19", 110},       {"14400", ":19", 14400},
    {"28800", ":19", 28800},   {"38400", ":19", 38400},   {"56000", ":19", 56000},
    {"57600", ":19", 57600},   {"115200", ":19", 115200}, {"115201", ":19", 56001},
    {"128000", ":19", 128000}, {"230400", ":19", 230400}, {"256000", ":19", 256000},
    {"460800", ":19", 460800}, {"921600", ":19", 921600},
};

const RateRow* FindRate(const char* baud) {
  if (baud == nullptr) return nullptr;
  for (const RateRow& row : kRates)
    if (std::strcmp(row.baud, baud) == 0) return &row;
  return nullptr;
}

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
  FCtsFlowOn = on != 0 ? 1 : 0;
}

int TComPort::CtsFlow() const {
  return FCtsFlowOn == 1 ? 1 : 0;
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

const char* TComPort::RateCode(const char* baud) {
  const RateRow* row = FindRate(baud);
  return row != nullptr ? row->code : ":19";
}

DWORD TComPort::ExplicitRate(const char* baud) {
  const RateRow* row = FindRate(baud);
  return row != nullptr ? row->explicitRate : 0;
}

void TComPort::BuildLineSettings(DCB* dcb) const {
  *dcb = DCB{};
  dcb->DCBlength = sizeof(DCB);

  char mode[sizeof FName + 4 + sizeof FFraming];
  std::snprintf(mode, sizeof mode, "%s%s%s", FName, RateCode(FBaud), FFraming);
  BuildCommDCB(mode, dcb);  // the members below decide whatever it made of the text

  dcb->fParity = 0;
  dcb->fOutxCtsFlow = static_cast<DWORD>(FCtsFlowOn) & 1u;
  dcb->fOutxDsrFlow = 0;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fDsrSensitivity = 0;
  dcb->fTXContinueOnXoff = 0;
  dcb->fOutX = 0;
  dcb->fInX = 0;
  dcb->fErrorChar = 0;
  dcb->fNull = 0;
  dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb->fAbortOnError = 0;
  dcb->wReserved = 0;
  dcb->XonLim = FXonLim;
  dcb->XoffLim = FXoffLim;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;

  if (const DWORD rate = ExplicitRate(FBaud)) dcb->BaudRate = rate;
}

std::int32_t TComPort::ApplyLineSettings() {
  DCB dcb;
  BuildLineSettings(&dcb);
  if (!SetCommState(FHandle, &dcb)) {
    const DWORD error = GetLastError();
    FLastError =
        error == ERROR_INVALID_HANDLE ? oeSettingsRefused : static_cast<std::int32_t>(error);
    Close();
    return -1;
  }
  SetDTR();
  SetRTS();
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
  return ApplyLineSettings();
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
  FDetached = (errors & CE_IOE) != 0 ? 1 : 0;
  return stat.cbInQue;
}

WORD TComPort::OutQueueFree() {
  if (!IsOpen()) return 0;
  DWORD errors = 0;
  COMSTAT stat{};
  if (!ClearCommError(FHandle, &errors, &stat)) return 0;
  return static_cast<WORD>(static_cast<WORD>(FOutQueueSize) - static_cast<WORD>(stat.cbOutQue));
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
  return RaiseLine(SETDTR, FDTR);
}

int TComPort::ClearDTR() {
  return DropLine(CLRDTR, FDTR);
}

int TComPort::SetRTS() {
  return RaiseLine(SETRTS, FRTS);
}

int TComPort::ClearRTS() {
  return DropLine(CLRRTS, FRTS);
}

COMMLINK TComPort::Link() const {
  COMMLINK link{COMMLINK_LOCAL, COMMLINK_OPEN, ERROR_SUCCESS};
  if (IsOpen()) GetCommLink(FHandle, &link);
  return link;
}
