// TComPort: the one object that owns the COM device. It opens and configures
// the device (the framing and flow controls of its TLineSettings, 8N1 with
// RTS/CTS unless changed, at the rate a baud text gives), changes the rate or
// the line settings of an open port in place (DTR and RTS stay as they were),
// holds the line in break, closes it, moves bytes, reports the queue counts,
// reads the modem status and raises and drops DTR and RTS, remembering what it
// last set. Open names the device in the device namespace ("\\.\COM2"), where
// a name that is no port name fails with ERROR_FILE_NOT_FOUND instead of
// opening a file.
//
// Results: Open and SetBaud return the handle (>= 0) or -1 with LastError();
// Close returns 1 when the port is closed afterwards, 0 when closing failed
// (after the "Close COM Error: %lX" box); byte and line operations report
// failure only through their results. Detached tells whether the device of
// the open port had gone away at the last InQueue. When InQueue finds it back,
// the port gives it its line settings again and DTR and RTS as last asked for.
#pragma once

#include <windows.h>

#include "port/LineSettings.h"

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
  // The name in FName is a cut one: no device was looked for.
  bool NameCut() const { return FNameCut; }
  void SetBaudName(const char* baud);
  void SetCtsFlow(int on);
  int CtsFlow() const;
  // The line settings of later opens; on an open port they apply at once.
  // SetLine returns 0, or -1 with LastError() when the device refused them:
  // the port then stays open with the settings it had. A port whose device is
  // gone keeps them for its return.
  std::int32_t SetLine(const TLineSettings& line);
  const TLineSettings& Line() const { return FLine; }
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
  // The room left in the output queue of FOutQueueSize bytes: 0 once as
  // much or more waits, never a wrapped difference.
  WORD OutQueueFree();
  int GetCTS();
  int GetDSR();
  int GetDCD();
  int SetDTR();
  int ClearDTR();
  int SetRTS();
  int ClearRTS();
  // Holds the line in break (SETBREAK) and lets it go (CLRBREAK); 1 when the
  // device took the call.
  int SetBreak();
  int ClearBreak();
  int DTR() const { return FDTR; }
  int RTS() const { return FRTS; }
  // 1 when the last InQueue found the device gone (CE_IOE), else 0; 0 again
  // after Open and Close.
  int Detached() const { return FDetached; }
  // The kind of line and how its connection stands (GetCommLink): a network
  // port connects after Open, and may fail then. A closed port reads as a
  // local one, open.
  COMMLINK Link() const;
  // A change the far end refused since the last call (an rfc2217 server's
  // answer comes after SetBaud or SetLine returned): true with *confirm as
  // GetCommConfirm tells it, and the port object takes back the rate and
  // line settings the far port runs, as its server confirmed them. False
  // while nothing new was refused, and always for a local port.
  bool TakeRefusal(COMMCONFIRM* confirm);

  // Read by the owner (status text, settings, send block size, commands).
  const char* Name() const { return FName; }
  const char* Baud() const { return FBaud; }

  // The DCB that Open, SetBaud and SetLine apply: the baud text's rate (0,
  // which every device refuses, for a text that is no rate) and the line
  // settings.
  void BuildLineSettings(DCB* dcb) const;

  char FName[32] = {};
  char FBaud[9] = {};
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  std::int32_t FDTR = 0;
  std::int32_t FRTS = 0;
  std::int32_t FLastError = 0;
  TLineSettings FLine;
  // DTR and RTS as last asked for by SetDTR, ClearDTR, SetRTS and ClearRTS,
  // which a device that comes back gets again.
  std::int32_t FWantDTR = 0;
  std::int32_t FWantRTS = 0;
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
  void Reattached();                 // the device is back: settings and lines again
  bool FNameCut = false;             // SetPortName had to cut the name
  DWORD FRefusalsSeen = 0;           // the link's Refusals at the last TakeRefusal
};
