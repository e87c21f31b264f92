// The initialisation file's values: read once at start, the changed ones
// written back at close, the "PORTS" section handed to the platform.
#include "settings/Settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kSection[] = "SETTINGS";
constexpr char kPortsSection[] = "PORTS";
constexpr char kFileName[] = "/vellix.ini";
// Room for the "PORTS" section as GetPrivateProfileSectionA returns it.
constexpr DWORD kPortMapSize = 32768;

// -c: the settings file of this run as an absolute path; "" for one that
// could not be made absolute, which is then neither read nor written.
std::optional<std::string> chosenFile;

std::int32_t IntKey(const char* key, std::int32_t fallback, const char* path) {
  return static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, key, fallback, path));
}

// TEXTLOG= names the file; a relative name lies beside the settings file.
std::string TextLogPath(const char* path) {
  char name[MAX_PATH] = {};
  GetPrivateProfileStringA(kSection, "TEXTLOG", "", name, MAX_PATH, path);
  if (name[0] == '\0' || name[0] == '/') return name;
  const std::string settings = path;
  return settings.substr(0, settings.rfind('/') + 1) + name;
}

// Each chosen device goes into its own key of "PORTS"; every other line of
// the file stays as it was. A key that already holds the path is left alone.
// The port name of a write that failed, else "".
std::string WriteChosenDevices(const char* path,
                               const std::map<std::string, std::string>& devices) {
  std::string failed;
  for (const auto& [name, device] : devices) {
    std::vector<char> saved(kDevicePathSize, '\0');
    GetPrivateProfileStringA(kPortsSection, name.c_str(), "", saved.data(), kDevicePathSize, path);
    if (device == saved.data()) continue;
    if (!WritePrivateProfileStringA(kPortsSection, name.c_str(), device.c_str(), path) &&
        failed.empty())
      failed = name;
  }
  return failed;
}

bool LineKeysChanged(const TLineKeys& read, const TLineKeys& now) {
  return now.Line != read.Line || now.Enter != read.Enter || now.ImplicitCR != read.ImplicitCR;
}

// A key of the file, its value now and as read: written when they differ.
struct TChangedKey {
  const char* key;
  std::int32_t now, read;
};

}  // namespace

bool UseSettingsFile(const char* file) {
  chosenFile.reset();
  if (file == nullptr || file[0] == '\0') return true;
  std::string absolute = file;
  if (absolute[0] != '/') {
    char dir[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, dir);
    absolute = length == 0 || length >= MAX_PATH
                   ? std::string()
                   : std::string(dir, length) + (dir[length - 1] == '/' ? "" : "/") + absolute;
  }
  if (absolute.size() >= MAX_PATH) absolute.clear();
  chosenFile = absolute;
  return !absolute.empty();
}

bool SettingsPath(char* path) {
  if (chosenFile) {
    std::memcpy(path, chosenFile->c_str(), chosenFile->size() + 1);
    return !chosenFile->empty();
  }
  char dir[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, dir);
  // 0 is a failure; MAX_PATH or more is the size the directory would need.
  if (length == 0 || length >= MAX_PATH) return false;
  std::size_t used = length;
  // The root "/" would otherwise give "//vellix.ini".
  if (used > 0 && dir[used - 1] == '/') --used;
  if (used + sizeof(kFileName) > MAX_PATH) return false;
  std::memcpy(path, dir, used);
  std::memcpy(path + used, kFileName, sizeof(kFileName));
  return true;
}

TSettings ReadSettings(const char* path) {
  TSettings s;
  if (path != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    // The whole port name, so that "COM10" stays COM10 and fails to open
    // rather than opening COM1; a rate is cut to 7 characters.
    GetPrivateProfileStringA(kSection, "COM", "COM2", s.Port, kPortNameText, path);
    GetPrivateProfileStringA(kSection, "BAUD", "115200", s.Baud, sizeof s.Baud, path);
    s.Echo = IntKey("ECHO", 0, path) == 1 ? 1 : 0;
    s.Hex = IntKey("HEX", 0, path) == 1 ? 1 : 0;
    s.SendDelay = IntKey("TRDELAYED", 0, path);
    s.Ansi = IntKey("ANSI", 0, path);
    s.FontSize = IntKey("FONTSIZE", kDefaultFontSize, path);
    s.CtsFlow = IntKey("CTSCTRL", 1, path);
    s.Lines = IntKey("LINES", kDefaultLines, path);
    s.Columns = IntKey("COLUMNS", kDefaultColumns, path);
    s.Panel = IntKey("PANEL", 0, path) == 1 ? 1 : 0;
    s.ScrollbackRows = IntKey("SCROLLBACK", kDefaultScrollbackRows, path);
    s.Xmodem1K = IntKey("XMODEM1K", 0, path) == 1 ? 1 : 0;
    s.ZmodemAuto = IntKey("ZMODEM", 1, path) == 0 ? 0 : 1;
    s.LineKeys = LoadLineKeys(path);
    s.Timestamps = IntKey("TIMESTAMPS", 0, path) == 1 ? 1 : 0;
    s.Plot = IntKey("PLOT", 0, path) == 1 ? 1 : 0;
    s.PlotSamples = IntKey("PLOTSAMPLES", kDefaultPlotSamples, path);
    s.ClassicColours = IntKey("CLASSICCOLOURS", 0, path) == 1 ? 1 : 0;
    s.TextLog = TextLogPath(path);
  }
  // A text that is no rate would name a rate the line does not run at.
  if (RateOfText(s.Baud) == 0) std::snprintf(s.Baud, sizeof s.Baud, "%s", kDefaultBaud);
  if (s.Lines < 1 || s.Lines > kMaxLines) s.Lines = kDefaultLines;
  if (s.Columns < kMinColumns || s.Columns > kMaxColumns) s.Columns = kDefaultColumns;
  // A negative count of kept rows reads as the default; a count beyond what
  // memory should hold is cut to the most a ring keeps.
  if (s.ScrollbackRows < 0) s.ScrollbackRows = kDefaultScrollbackRows;
  if (s.ScrollbackRows > kMaxScrollbackRows) s.ScrollbackRows = kMaxScrollbackRows;
  // The same for the plot's samples; a ring keeps at least one.
  if (s.PlotSamples < 1) s.PlotSamples = kDefaultPlotSamples;
  if (s.PlotSamples > kMaxPlotSamples) s.PlotSamples = kMaxPlotSamples;
  return s;
}

bool SettingsChanged(const TSettings& read, const TSettings& now) {
  return now.Ansi != read.Ansi || LineKeysChanged(read.LineKeys, now.LineKeys) ||
         now.Panel != read.Panel || now.Hex != read.Hex || now.Echo != read.Echo;
}

// One text: a file that refused one write refused the others too.
std::string WriteSettings(const char* path, const TSettings& read, const TSettings& now,
                          TPortChange port, const std::map<std::string, std::string>& devices) {
  char lost[128] = {};
  if (port.name || port.baud) {
    // Each key only when it changed, so that a file without BAUD goes on
    // following the default; the second is written even when the first failed.
    const bool comSaved =
        !port.name || WritePrivateProfileStringA(kSection, "COM", now.Port, path) != FALSE;
    const bool baudSaved =
        !port.baud || WritePrivateProfileStringA(kSection, "BAUD", now.Baud, path) != FALSE;
    if (!comSaved || !baudSaved)
      std::snprintf(lost, sizeof lost, "The port and baud rate chosen will not be used next time.");
  }
  if (now.Ansi != read.Ansi) {
    char ansi[16];
    std::snprintf(ansi, sizeof ansi, "%d", static_cast<int>(now.Ansi));
    if (!WritePrivateProfileStringA(kSection, "ANSI", ansi, path) && lost[0] == '\0')
      std::snprintf(lost, sizeof lost, "The screen mode chosen will not be used next time.");
  }
  if (LineKeysChanged(read.LineKeys, now.LineKeys) &&
      !SaveLineKeys(path, read.LineKeys, now.LineKeys) && lost[0] == '\0')
    std::snprintf(lost, sizeof lost, "The line settings chosen will not be used next time.");
  // The View menu's toggles, each written only when it changed.
  const TChangedKey toggles[] = {
      {"PANEL", now.Panel, read.Panel},
      {"HEX", now.Hex, read.Hex},
      {"ECHO", now.Echo, read.Echo},
  };
  for (const auto& toggle : toggles) {
    if (toggle.now == toggle.read) continue;
    if (!WritePrivateProfileStringA(kSection, toggle.key, toggle.now != 0 ? "1" : "0", path) &&
        lost[0] == '\0')
      std::snprintf(lost, sizeof lost, "The view chosen will not be used next time.");
  }
  const std::string deviceLost = WriteChosenDevices(path, devices);
  if (lost[0] == '\0' && !deviceLost.empty())
    std::snprintf(lost, sizeof lost, "The device chosen for %.32s will not be used next time.",
                  deviceLost.c_str());
  return lost;
}

void WriteToolSettings(const char* path, const TSettings& read, const TSettings& now) {
  if (now.Timestamps != read.Timestamps)
    WritePrivateProfileStringA(kSection, "TIMESTAMPS", now.Timestamps != 0 ? "1" : "0", path);
  if (now.Plot != read.Plot)
    WritePrivateProfileStringA(kSection, "PLOT", now.Plot != 0 ? "1" : "0", path);
  if (now.ClassicColours != read.ClassicColours)
    WritePrivateProfileStringA(kSection, "CLASSICCOLOURS", now.ClassicColours != 0 ? "1" : "0",
                               path);
  const TChangedKey numbers[] = {
      {"COLUMNS", now.Columns, read.Columns},
      {"FONTSIZE", now.FontSize, read.FontSize},
      {"LINES", now.Lines, read.Lines},
  };
  for (const auto& number : numbers) {
    if (number.now == number.read) continue;
    WritePrivateProfileStringA(kSection, number.key, std::to_string(number.now).c_str(), path);
  }
}

void LoadPortMap() {
  char path[MAX_PATH];
  if (!SettingsPath(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    SetCommPortMapA(nullptr);
    return;
  }
  std::vector<char> pairs(kPortMapSize, '\0');
  GetPrivateProfileSectionA(kPortsSection, pairs.data(), kPortMapSize, path);
  SetCommPortMapA(pairs.data());
}
