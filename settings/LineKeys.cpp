// Reading and writing the line keys (settings/LineKeys.h).
#include "settings/LineKeys.h"

#include <windows.h>

namespace {

constexpr char kSection[] = "SETTINGS";

// A 0 or 1 key; anything else is the default.
bool FlagKey(const char* key, bool fallback, const char* path) {
  switch (GetPrivateProfileIntA(kSection, key, fallback ? 1 : 0, path)) {
    case 0:
      return false;
    case 1:
      return true;
    default:
      return fallback;
  }
}

}  // namespace

TLineKeys LoadLineKeys(const char* path) {
  TLineKeys keys;
  // A missing file returns the member initialisers; once the file exists, defaults come from the
  // converters and from the fallbacks passed below.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return keys;
  // One buffer serves all the text keys, so each value must be converted before the next read
  // overwrites it. An absent key arrives as empty text, and a value is cut to 15 characters.
  char text[16];
  GetPrivateProfileStringA(kSection, "DATABITS", "", text, sizeof text, path);
  keys.Line.DataBits = DataBitsFromText(text);
  GetPrivateProfileStringA(kSection, "PARITY", "", text, sizeof text, path);
  keys.Line.Parity = ParityFromText(text);
  GetPrivateProfileStringA(kSection, "STOPBITS", "", text, sizeof text, path);
  keys.Line.StopBits = StopBitsFromText(text);
  keys.Line.XonXoff = FlagKey("XONXOFF", false, path);
  // Any number but 0 turns the handshake on, as it always has.
  keys.Line.CtsFlow = GetPrivateProfileIntA(kSection, "CTSCTRL", 1, path) != 0;
  GetPrivateProfileStringA(kSection, "ENTER", "", text, sizeof text, path);
  keys.Enter = EnterFromText(text);
  keys.ImplicitCR = FlagKey("IMPLICITCR", false, path);
  return keys;
}

bool SaveLineKeys(const char* path, const TLineKeys& read, const TLineKeys& now) {
  // Turns false at the first write that fails and stays so, while the keys after it are still
  // tried.
  bool saved = true;
  auto put = [&](bool changed, const char* key, const std::string& value) {
    if (changed && !WritePrivateProfileStringA(kSection, key, value.c_str(), path)) saved = false;
  };
  const TLineSettings& a = read.Line;
  const TLineSettings& b = now.Line;
  // Adding to '0' gives one character, 8 becoming "8", so this holds only for counts 0 to 9.
  put(a.DataBits != b.DataBits, "DATABITS", std::string(1, static_cast<char>('0' + b.DataBits)));
  put(a.Parity != b.Parity, "PARITY", std::string(1, b.Parity));
  put(a.StopBits != b.StopBits, "STOPBITS", std::string(1, static_cast<char>('0' + b.StopBits)));
  put(a.XonXoff != b.XonXoff, "XONXOFF", b.XonXoff ? "1" : "0");
  // Compared as flags: CTSCTRL=5 was read as on, so the 5 stays in the file until the handshake is
  // turned off.
  put(a.CtsFlow != b.CtsFlow, "CTSCTRL", b.CtsFlow ? "1" : "0");
  put(read.Enter != now.Enter, "ENTER", EnterText(now.Enter));
  put(read.ImplicitCR != now.ImplicitCR, "IMPLICITCR", now.ImplicitCR ? "1" : "0");
  return saved;
}
