// The timestamped text log: the byte stream turned into lines as it arrives.
#include "transfer/TextLog.h"

#include "win32/cp1252.h"

#include <QString>

#include <array>
#include <cstdio>

namespace {

constexpr BYTE kBel = 0x07;
constexpr BYTE kLf = 0x0A;
constexpr BYTE kCr = 0x0D;
constexpr BYTE kCan = 0x18;
constexpr BYTE kSub = 0x1A;
constexpr BYTE kEsc = 0x1B;
constexpr BYTE kDel = 0x7F;

// A control byte as the four characters \xHH.
std::string HexEscape(BYTE b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[b >> 4], kDigits[b & 0xF]};
}

// What a byte 0x80..0xFF that is not part of valid UTF-8 is written as.
const std::string& Cp1252Text(BYTE b) {
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> texts;
    for (int i = 0; i < 128; ++i) {
      const auto byte = static_cast<BYTE>(0x80 + i);
      const QChar ch = Cp1252ToUnicode(byte);
      // The unassigned bytes stand for C1 control characters.
      texts[i] = ch.unicode() < 0xA0 ? HexEscape(byte) : QString(ch).toUtf8().toStdString();
    }
    return texts;
  }();
  return table[b - 0x80];
}

// The length of the UTF-8 character a lead byte starts, or 0.
int Utf8Length(BYTE lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether b may follow lead at the second place of a well-formed character:
// no overlong forms, no surrogates, nothing past U+10FFFF.
bool SecondByteFits(BYTE lead, BYTE b) {
  switch (lead) {
    case 0xE0:
      return b >= 0xA0 && b <= 0xBF;
    case 0xED:
      return b >= 0x80 && b <= 0x9F;
    case 0xF0:
      return b >= 0x90 && b <= 0xBF;
    case 0xF4:
      return b >= 0x80 && b <= 0x8F;
    default:
      return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

TTextLog::~TTextLog() {
  Stop();
}

bool TTextLog::Start(const char* path, TLogMode mode) {
  if (Running()) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  HANDLE file =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  mode == lmAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (mode == lmAppend) {
    // After the last byte; a file whose last line has no end (a log cut short)
    // gets one, so the first line logged stands on its own.
    LONG high = -1;
    bool ok = true;
    const DWORD low = SetFilePointer(file, -1, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
      ok = GetLastError() == ERROR_NEGATIVE_SEEK;  // an empty file
    } else {
      char last = 0;
      DWORD count = 0;
      ok = ReadFile(file, &last, 1, &count, nullptr) != FALSE;
      if (ok && count == 1 && last != '\n') ok = WriteFile(file, "\n", 1, &count, nullptr) != FALSE;
    }
    if (!ok) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      SetLastError(error);
      return false;
    }
  }
  FFile = file;
  FState = lsText;
  FLineOpen = false;
  FPendingCr = false;
  FUtf8Have = FUtf8Need = 0;
  return true;
}

bool TTextLog::Write(const BYTE* bytes, DWORD n, const SYSTEMTIME& arrived) {
  if (!Running()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Every line that starts in the block starts at its time.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04u-%02u-%02u %02u:%02u:%02u.%03u] ", arrived.wYear,
                arrived.wMonth, arrived.wDay, arrived.wHour, arrived.wMinute, arrived.wSecond,
                arrived.wMilliseconds);
  FStamp = stamp;
  for (DWORD i = 0; i < n; ++i) Feed(bytes[i]);
  return Flush();
}

bool TTextLog::Stop() {
  if (!Running()) return true;
  FlushUtf8();
  if (FPendingCr) {
    FPendingCr = false;
    FOut += HexEscape(kCr);
  }
  if (FLineOpen) EndLine();
  bool ok = Flush();
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(FFile)) {
    if (ok) error = GetLastError();
    ok = false;
    CloseHandle(FFile);  // the descriptor is gone; this frees the handle
  }
  FFile = INVALID_HANDLE_VALUE;
  FState = lsText;
  if (!ok) SetLastError(error);
  return ok;
}

void TTextLog::Feed(BYTE b) {
  if (!FLineOpen) OpenLine();
  if (FUtf8Need > 0) {
    const bool fits = FUtf8Have == 1 ? SecondByteFits(FUtf8[0], b) : b >= 0x80 && b <= 0xBF;
    if (fits) {
      FUtf8[FUtf8Have++] = b;
      if (FUtf8Have == FUtf8Need) {
        FOut.append(reinterpret_cast<const char*>(FUtf8), FUtf8Have);
        FUtf8Have = FUtf8Need = 0;
      }
      return;
    }
    FlushUtf8();
  }
  if (FPendingCr) {
    FPendingCr = false;
    if (b == kLf) {  // CR LF: one line end
      EndLine();
      return;
    }
    FOut += HexEscape(kCr);
  }
  switch (FState) {
    case lsText:
      TextByte(b);
      break;
    case lsEscape:
      if (b == '[')
        FState = lsCsi;
      else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_')
        FState = lsString;
      else if (b >= 0x20 && b <= 0x2F)
        FState = lsIntermediate;
      else if (b >= 0x30 && b <= 0x7E)
        FState = lsText;  // a two-byte sequence ends
      else
        ControlByte(b);
      break;
    case lsIntermediate:
      if (b >= 0x30 && b <= 0x7E)
        FState = lsText;
      else if (b < 0x20 || b > 0x2F)
        ControlByte(b);
      break;
    case lsCsi:
      if (b >= 0x40 && b <= 0x7E)
        FState = lsText;  // the final byte
      else if (b < 0x20 || b > 0x3F)
        ControlByte(b);
      break;
    case lsString:
      if (b == kBel)
        FState = lsText;
      else if (b == kEsc)
        FState = lsStringEscape;
      else if (b == kLf || b == kCan || b == kSub)
        ControlByte(b);  // ends the string, and is what it is outside one
      break;
    case lsStringEscape:
      if (b == '\\') {
        FState = lsText;  // the string terminator
      } else {
        // The ESC ended the string and starts a sequence of its own.
        FState = lsEscape;
        Feed(b);
      }
      break;
  }
}

// A byte in text: printable, a control byte or the start of a UTF-8 character.
void TTextLog::TextByte(BYTE b) {
  if (b == kEsc)
    FState = lsEscape;
  else if (b < 0x20 || b == kDel)
    ControlByte(b);
  else if (b < 0x80)
    FOut += static_cast<char>(b);
  else
    HighByte(b);
}

// A byte that has no place in the sequence under way, or a control byte in
// text. Inside a sequence, C0 controls act as in text and leave the sequence
// going, ESC starts a new one, CAN and SUB cancel it, DEL is ignored, and a
// byte from 0x80 ends it and counts as text.
void TTextLog::ControlByte(BYTE b) {
  if (FState != lsText) {
    if (b == kEsc) {
      FState = lsEscape;
      return;
    }
    if (b == kDel) return;
    if (b == kCan || b == kSub || b >= 0x80) FState = lsText;
    if (b >= 0x80) {
      HighByte(b);
      return;
    }
  }
  if (b == kLf)
    EndLine();
  else if (b == kCr)
    FPendingCr = true;  // dropped when LF follows
  else
    FOut += HexEscape(b);
}

void TTextLog::HighByte(BYTE b) {
  const int length = Utf8Length(b);
  if (length == 0) {
    FOut += Cp1252Text(b);
    return;
  }
  FUtf8[0] = b;
  FUtf8Have = 1;
  FUtf8Need = length;
}

// The start of a UTF-8 character that did not go on: each byte on its own.
void TTextLog::FlushUtf8() {
  for (int i = 0; i < FUtf8Have; ++i) FOut += Cp1252Text(FUtf8[i]);
  FUtf8Have = FUtf8Need = 0;
}

void TTextLog::OpenLine() {
  FOut += FStamp;
  FLineOpen = true;
}

// A line end also ends any escape sequence or control string under way.
void TTextLog::EndLine() {
  FOut += '\n';
  FLineOpen = false;
  FState = lsText;
}

bool TTextLog::Flush() {
  if (FOut.empty()) return true;
  DWORD written = 0;
  const BOOL ok = WriteFile(FFile, FOut.data(), static_cast<DWORD>(FOut.size()), &written, nullptr);
  FOut.clear();
  return ok != FALSE;
}
