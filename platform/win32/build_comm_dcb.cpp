// BuildCommDCBA: the mode string "COM2:96,N,8,1" into a DCB.
#include <windows.h>

#include "win32/trim.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using win32::TrimBlanks;

// The result has at least one field, even for empty text, so fields[0] can be read without a
// check. Empty fields are kept: "96,,8" gives three, and the parity parser then refuses the middle
// one.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // Without a further comma the count is far larger than the rest of the text, and substr stops
    // at the end.
    fields.push_back(TrimBlanks(text.substr(start, comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Two digits are the old short codes; a longer number stands for itself.
bool ParseRate(const std::string& field, DWORD* rate) {
  // Ten digits are enough for the largest DWORD, 4294967295, and cannot overflow the 64-bit sum
  // below.
  if (field.empty() || field.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : field) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // The number of digits decides, not the value: "96" gives 9600, but "096" gives 96. One or two
  // digits outside the table, such as "50", are refused.
  if (field.size() <= 2) {
    switch (value) {
      case 11:
        *rate = 110;
        return true;
      case 15:
        *rate = 150;
        return true;
      case 30:
        *rate = 300;
        return true;
      case 60:
        *rate = 600;
        return true;
      case 12:
        *rate = 1200;
        return true;
      case 24:
        *rate = 2400;
        return true;
      case 48:
        *rate = 4800;
        return true;
      case 96:
        *rate = 9600;
        return true;
      case 19:
        *rate = 19200;
        return true;
      default:
        return false;
    }
  }
  // Checked before the cast, which would otherwise wrap a ten-digit number above the DWORD range
  // to a wrong rate.
  if (value == 0 || value > MAXDWORD) return false;
  *rate = static_cast<DWORD>(value);
  return true;
}

// Takes exactly one letter, in either case.
bool ParseParity(const std::string& field, BYTE* parity) {
  if (field.size() != 1) return false;
  switch (std::toupper(static_cast<unsigned char>(field[0]))) {
    case 'N':
      *parity = NOPARITY;
      return true;
    case 'O':
      *parity = ODDPARITY;
      return true;
    case 'E':
      *parity = EVENPARITY;
      return true;
    case 'M':
      *parity = MARKPARITY;
      return true;
    case 'S':
      *parity = SPACEPARITY;
      return true;
    default:
      return false;
  }
}

bool ParseDataBits(const std::string& field, BYTE* bits) {
  if (field.size() != 1 || field[0] < '5' || field[0] > '8') return false;
  *bits = static_cast<BYTE>(field[0] - '0');
  return true;
}

// Compares the text itself, so "1.50" or "02" is refused.
bool ParseStopBits(const std::string& field, BYTE* stop) {
  if (field == "1")
    *stop = ONESTOPBIT;
  else if (field == "1.5")
    *stop = ONE5STOPBITS;
  else if (field == "2")
    *stop = TWOSTOPBITS;
  else
    return false;
  return true;
}

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL BuildCommDCBA(LPCSTR mode, LPDCB dcb) {
  if (mode == nullptr || dcb == nullptr) return Refuse();
  std::string text(mode);
  // An optional port prefix: everything up to the colon.
  const auto colon = text.find(':');
  if (colon != std::string::npos) {
    // With no comma, find gives npos, which is never below colon, so "COM2:96" passes. A comma
    // ahead of the colon or a blank name, as in ":96", is refused; the name is not checked
    // further.
    if (text.find(',') < colon || TrimBlanks(text.substr(0, colon)).empty()) return Refuse();
    text = text.substr(colon + 1);
  }
  const std::vector<std::string> fields = SplitFields(text);
  // Rate first; parity, data bits and stop bits may be left off at the end.
  if (fields.size() > 4) return Refuse();

  DWORD rate = 0;
  if (!ParseRate(fields[0], &rate)) return Refuse();
  // Only members whose fields are given get written: "9600" sets the rate and fBinary and leaves
  // parity, data bits and stop bits as the caller had them.
  dcb->BaudRate = rate;
  dcb->fBinary = 1;
  if (fields.size() > 1) {
    BYTE parity = NOPARITY;
    if (!ParseParity(fields[1], &parity)) return Refuse();
    dcb->Parity = parity;
    // Parity checking follows the parity letter: N turns it off, the other four turn it on.
    dcb->fParity = parity != NOPARITY ? 1 : 0;
  }
  if (fields.size() > 2) {
    BYTE bits = 8;
    if (!ParseDataBits(fields[2], &bits)) return Refuse();
    dcb->ByteSize = bits;
  }
  if (fields.size() > 3) {
    BYTE stop = ONESTOPBIT;
    if (!ParseStopBits(fields[3], &stop)) return Refuse();
    dcb->StopBits = stop;
  }
  return TRUE;
}
