// The line's choices and the texts that name them.
#include "port/LineSettings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A single character, blanks already trimmed by the settings reader.
bool OneChar(const char* text) {
  // The order of the tests matters: text[1] is read only once text[0] is known not to end the
  // text.
  return text != nullptr && text[0] != '\0' && text[1] == '\0';
}

bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // The loop stops where the shorter text ends, so only two ends together are a match: "CR"
  // against "CRLF" compares the NUL with 'L' and fails.
  return *a == *b;
}

}  // namespace

BYTE ParityCode(char parity) {
  switch (parity) {
    case 'E':
      return EVENPARITY;
    case 'O':
      return ODDPARITY;
    case 'M':
      return MARKPARITY;
    case 'S':
      return SPACEPARITY;
    default:
      return NOPARITY;
  }
}

const char* ParityName(char parity) {
  switch (parity) {
    case 'E':
      return "Even";
    case 'O':
      return "Odd";
    case 'M':
      return "Mark";
    case 'S':
      return "Space";
    default:
      return "No";
  }
}

BYTE DataBitsFromText(const char* text) {
  // "7" matches as '0' + 7; a digit outside the list, such as "9", falls through to the default
  // that the struct itself declares.
  if (OneChar(text))
    for (BYTE bits : kDataBitsChoices)
      if (text[0] == '0' + bits) return bits;
  return TLineSettings{}.DataBits;
}

char ParityFromText(const char* text) {
  if (OneChar(text)) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    for (char parity : kParityChoices)
      if (upper == parity) return parity;
  }
  return TLineSettings{}.Parity;
}

BYTE StopBitsFromText(const char* text) {
  if (OneChar(text))
    for (BYTE bits : kStopBitsChoices)
      if (text[0] == '0' + bits) return bits;
  return TLineSettings{}.StopBits;
}

char ParityOfCode(BYTE code) {
  // Searches through ParityCode instead of keeping a second table, so the two stay inverse as long
  // as each choice has its own code there.
  for (char parity : kParityChoices)
    if (ParityCode(parity) == code) return parity;
  return 'N';
}

std::string FramingText(const TLineSettings& line) {
  std::string text;
  text += static_cast<char>('0' + line.DataBits);
  text += line.Parity;
  text += static_cast<char>('0' + line.StopBits);
  return text;
}

std::string RefusedSettingsText(const DCB& refused, DWORD fields) {
  std::string text;
  // The comma goes before a part only when text already holds one, so fields left out leave no
  // stray comma.
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (fields & COMMFIELD_RATE) add(std::to_string(refused.BaudRate) + " baud");
  if (fields & COMMFIELD_DATABITS) add(std::to_string(refused.ByteSize) + " data bits");
  if (fields & COMMFIELD_PARITY)
    add(std::string(ParityName(ParityOfCode(refused.Parity))) + " parity");
  if (fields & COMMFIELD_STOPBITS)
    add(refused.StopBits == TWOSTOPBITS ? "2 stop bits" : "1 stop bit");
  // With both flow controls on, only RTS/CTS is named.
  if (fields & COMMFIELD_FLOW)
    add(refused.fOutxCtsFlow ? "RTS/CTS flow control"
        : refused.fOutX      ? "XON/XOFF flow control"
                             : "no flow control");
  return text;
}

std::string LineRefusalText(const char* port, const char* what) {
  char text[200];
  // The precisions bound the result: 86 fixed characters, 32 of port and 80 of what make 198,
  // which fits with its NUL.
  std::snprintf(text, sizeof text,
                "Cannot change the line settings of %.32s.\n\rThe device does not take %.80s; "
                "it runs on as before.",
                port, what);
  return text;
}

DWORD RateOfText(const char* text) {
  if (text == nullptr || text[0] < '1' || text[0] > '9') return 0;
  DWORD rate = 0;
  for (int i = 0; text[i] != '\0'; ++i) {
    // An eighth character refuses the text, so rate stays within 9999999 and cannot overflow.
    // TComPort keeps up to 8 characters of a baud text, so a longer one cut there is still
    // refused, not read as a shorter rate.
    if (i == 7 || !std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    rate = rate * 10 + static_cast<DWORD>(text[i] - '0');
  }
  return rate;
}

TEnterSends EnterFromText(const char* text) {
  // Null is ruled out before SameText, which reads both texts unchecked; it ends as esCR.
  for (TEnterSends enter : kEnterChoices)
    if (text != nullptr && SameText(text, EnterText(enter))) return enter;
  return esCR;
}

const char* EnterText(TEnterSends enter) {
  switch (enter) {
    case esLF:
      return "LF";
    case esCRLF:
      return "CRLF";
    default:
      return "CR";
  }
}

const char* EnterBytes(TEnterSends enter) {
  switch (enter) {
    case esLF:
      return "\n";
    case esCRLF:
      return "\r\n";
    default:
      return "\r";
  }
}
