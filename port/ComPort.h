// TComPort: the one object that owns the COM device. It opens and configures
// the device (8 data bits, no parity, one stop bit, RTS handshaking, optional
// CTS output flow control, rate chosen by a baud text), changes the rate of an
// open port, closes it, moves bytes, reports the queue counts, reads the modem
// status and raises and drops DTR and RTS, remembering what it last set. Open
// names the device in the device namespace ("\\.\COM2"), where a name that is
// no port name fails with ERROR_FILE_NOT_FOUND instead of opening a file.
//
// Results: Open and SetBaud return the handle (>= 0) or -1 with LastError();
// Close returns 1 when the port is closed afterwards, 0 when closing failed
// (after the "Close COM Error: %lX" box); byte and line operations report
// failure only through their results. Detached tells whether the device of
// the open port had gone away at the last InQueue.
#pragma once

#include <windows.h>

#include <cstdint>

// Open-error codes besides the system's error numbers. LastError() holds a
// system error number or oeSettingsRefused, for line settings that
// SetCommState refused with ERROR_INVALID_HANDLE. The others are the classic
// codes of the communications driver, which the window's open-error message
// still explains.
enum TOpenError : std::int32_t {
  oeBaudRate = -12,
  oeByteSize = -11,
  oeHardware = -10,
  oeSettingsRefused = -9,
  oeDefault = -5,
  oeMemory = -4,
  oeNotOpen = -3,
  oeAlreadyOpen = -2,
};

class TComPort {
 public:
  TComPort();
  virtual ~TComPort();
  // One object owns the device handle: a copy would close it twice.
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // A name longer than FName holds is kept cut for the messages, but Open then
  // fails with ERROR_FILE_NOT_FOUND: a cut name never opens another port.
  void SetPortName(const char* name);
  void SetBaudName(const char* baud);
  void SetCtsFlow(int on);
  int CtsFlow() const;
  void SetQueueSizes(DWORD inQueue, DWORD outQueue);
  int IsOpen() const;
  std::int32_t Open();
  std::int32_t SetBaud(const char* baud);
  int Close();
  std::int32_t LastError() const { return FLastError; }

  // Data transfer and modem lines. ReadByte is ReadFile of one byte, 0 when
  // none was read; it is defined here, as the poll tick calls it for every
  // received byte.
  BYTE ReadByte() {
    BYTE byte = 0;
    DWORD read = 0;
    ReadFile(FHandle, &byte, 1, &read, nullptr);
    return read == 1 ? byte : 0;
  }
  int WriteByte(BYTE byte);
  DWORD Write(DWORD count, const void* bytes);
  DWORD InQueue();
  WORD OutQueueFree();
  int GetCTS();
  int GetDSR();
  int GetDCD();
  int SetDTR();
  int ClearDTR();
  int SetRTS();
  int ClearRTS();
  int DTR() const { return FDTR; }
  int RTS() const { return FRTS; }
  // 1 when the last InQueue found the device gone (CE_IOE), else 0; 0 again
  // after Open and Close.
  int Detached() const { return FDetached; }
  // The kind of line and how its connection stands (GetCommLink): a network
  // port connects after Open, and may fail then. A closed port reads as a
  // local one, open.
  COMMLINK Link() const;

  // Read by the owner (status text, settings, send block size, commands).
  const char* Name() const { return FName; }
  const char* Baud() const { return FBaud; }

  // The mode string and DCB that Open and SetBaud apply, for the port's
  // current name and baud text.
  void BuildLineSettings(DCB* dcb) const;
  static const char* RateCode(const char* baud);
  static DWORD ExplicitRate(const char* baud);  // 0 when the text has none

  char FName[32] = {};
  char FBaud[9] = {};
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  std::int32_t FDTR = 0;
  std::int32_t FRTS = 0;
  std::int32_t FCtsFlowOn = 1;
  std::int32_t FLastError = 0;
  char FFraming[8] = ",N,8,1";
  // Set by the constructor through SetQueueSizes.
  DWORD FInQueueSize = 0;
  DWORD FOutQueueSize = 0;
  WORD FXonLim = 0;
  WORD FXoffLim = 0;
  std::int32_t FDetached = 0;

 private:
  DWORD ModemStatus();
  // EscapeCommFunction for one line, and what the port then counts it as.
  int RaiseLine(DWORD function, std::int32_t& state);
  int DropLine(DWORD function, std::int32_t& state);
  std::int32_t ApplyLineSettings();  // SetCommState with the error rules
  bool FNameCut = false;             // SetPortName had to cut the name
};
