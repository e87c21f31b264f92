// The line's framing and rates, listed once: the data bits, parity, stop bits
// and flow controls a port runs with (TLineSettings, held by TComPort), the
// values each may take as the settings file and the Line menu name them, the
// rates the Baud menu offers and what a rate text means, and what Enter sends.
// Names are compared without regard to case; a name that is none of the
// choices gives the default.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct TLineSettings {
  BYTE DataBits = 8;     // 5..8
  char Parity = 'N';     // N, E, O, M or S: none, even, odd, mark, space
  BYTE StopBits = 1;     // 1 or 2
  bool XonXoff = false;  // software flow control both ways
  bool CtsFlow = true;   // RTS/CTS handshake

  bool operator==(const TLineSettings& other) const {
    return DataBits == other.DataBits && Parity == other.Parity && StopBits == other.StopBits &&
           XonXoff == other.XonXoff && CtsFlow == other.CtsFlow;
  }
  bool operator!=(const TLineSettings& other) const { return !(*this == other); }
};

// The choices, in the Line menu's order.
constexpr BYTE kDataBitsChoices[] = {5, 6, 7, 8};
constexpr char kParityChoices[] = {'N', 'E', 'O', 'M', 'S'};
constexpr BYTE kStopBitsChoices[] = {1, 2};

// The parity's DCB value (NOPARITY ... SPACEPARITY) and its word ("Mark").
BYTE ParityCode(char parity);
const char* ParityName(char parity);
// The parity letter of a DCB value; 'N' for one that is none of them.
char ParityOfCode(BYTE code);

// The settings file's texts: "7", "e", "2" are read; anything else (blank,
// "9", "X", "1.5") leaves the default.
BYTE DataBitsFromText(const char* text);
char ParityFromText(const char* text);
BYTE StopBitsFromText(const char* text);

// "7E1": data bits, parity letter, stop bits.
std::string FramingText(const TLineSettings& line);

// What a far end refused, for the box that says so: the fields of refused
// that the COMMFIELD_ bits name, as "3000000 baud, 7 data bits, Even parity,
// 2 stop bits, RTS/CTS flow control".
std::string RefusedSettingsText(const DCB& refused, DWORD fields);
// The box's text for settings a port's device did not take: it runs on as
// before.
std::string LineRefusalText(const char* port, const char* what);

// The rate a baud text runs at: the number its decimal digits make (no sign,
// no blank, no leading zero, at most 7 digits), else 0: the text is no rate.
DWORD RateOfText(const char* text);
// The highest such number.
constexpr DWORD kHighestRate = 9999999;
constexpr char kDefaultBaud[] = "115200";

// The Baud menu's rates, in its order.
constexpr const char* kMenuRates[] = {"1200",   "2400",    "4800",    "9600",    "19200",
                                      "38400",  "57600",   "115200",  "230400",  "460800",
                                      "921600", "1000000", "1500000", "2000000", "3000000"};

// What Enter (and a line break in pasted text) sends.
enum TEnterSends : int { esCR = 0, esLF = 1, esCRLF = 2 };
constexpr TEnterSends kEnterChoices[] = {esCR, esLF, esCRLF};
// "CR", "LF", "CRLF" as in the settings file; anything else reads as CR.
TEnterSends EnterFromText(const char* text);
const char* EnterText(TEnterSends enter);
// The bytes it stands for: "\r", "\n" or "\r\n".
const char* EnterBytes(TEnterSends enter);
