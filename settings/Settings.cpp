// The initialisation file: vellix.ini in the current directory, section
// "SETTINGS". LoadSettings reads it once during construction; SaveSettings
// writes back at close, each only when it changed, the port name and baud
// text (COM, BAUD), the screen mode (ANSI), the line keys
// (settings/LineKeys.h), the button panel, hex and echo (PANEL, HEX, ECHO),
// and the devices chosen in the device dialog that opened, and says so when
// it cannot.
// LoadPortMap hands the "PORTS" section (port name = device path) to the
// platform; of that section only the keys of chosen devices are ever written.
#include "app/MainDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kSection[] = "SETTINGS";
constexpr char kPortsSection[] = "PORTS";
constexpr char kFileName[] = "/vellix.ini";
// Room for the "PORTS" section as GetPrivateProfileSectionA returns it.
constexpr DWORD kPortMapSize = 32768;

}  // namespace

bool SettingsPath(char* path) {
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

void TMainForm::LoadSettings(char* baud, char* port) {
  char path[MAX_PATH];
  // A directory too long for the path reads nothing: the defaults apply.
  if (SettingsPath(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    // The whole port name, so that "COM10" stays COM10 and fails to open
    // rather than opening COM1; a rate is cut to 7 characters.
    GetPrivateProfileStringA(kSection, "COM", "COM2", port, kPortNameText, path);
    GetPrivateProfileStringA(kSection, "BAUD", "115200", baud, 8, path);
    FEcho = GetPrivateProfileIntA(kSection, "ECHO", 0, path) == 1 ? 1 : 0;
    FHex = GetPrivateProfileIntA(kSection, "HEX", 0, path) == 1 ? 1 : 0;
    FSendDelay = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "TRDELAYED", 0, path));
    FAnsi = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "ANSI", 0, path));
    FFontSize = static_cast<std::int32_t>(
        GetPrivateProfileIntA(kSection, "FONTSIZE", kDefaultFontSize, path));
    FCtsFlow = static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "CTSCTRL", 1, path));
    FLines =
        static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, "LINES", kDefaultLines, path));
    Panel1->setVisible(GetPrivateProfileIntA(kSection, "PANEL", 0, path) == 1);
    FScrollbackRows = static_cast<std::int32_t>(
        GetPrivateProfileIntA(kSection, "SCROLLBACK", kDefaultScrollbackRows, path));
    FXmodem1K = GetPrivateProfileIntA(kSection, "XMODEM1K", 0, path) == 1 ? 1 : 0;
    FZmodemAuto = GetPrivateProfileIntA(kSection, "ZMODEM", 1, path) == 0 ? 0 : 1;
    FLineKeysRead = LoadLineKeys(path);
  }
  FEnter = FLineKeysRead.Enter;
  FImplicitCR = FLineKeysRead.ImplicitCR;
  // A text that is no rate would name a rate the line does not run at.
  if (RateOfText(baud) == 0) std::snprintf(baud, 8, "%s", kDefaultBaud);
  if (FLines < 1 || FLines > kMaxLines) FLines = kDefaultLines;
  // A negative count of kept rows reads as the default; a count beyond what
  // memory should hold is cut to the most a ring keeps.
  if (FScrollbackRows < 0) FScrollbackRows = kDefaultScrollbackRows;
  if (FScrollbackRows > kMaxScrollbackRows) FScrollbackRows = kMaxScrollbackRows;
}

// A change that cannot be saved is said once, so the user knows why the next
// start comes up with the old port and rate; the window closes all the same.
void TMainForm::SaveSettings() {
  if (!FPort) return;
  const bool nameChanged = std::strcmp(FPort->FName, FPortName) != 0;
  const bool baudChanged = std::strcmp(FPort->FBaud, FBaudName) != 0;
  const bool portChanged = nameChanged || baudChanged;
  const bool modeChanged = FAnsi != FSavedAnsi;
  const TLineKeys lineNow{FPort->Line(), FEnter, FImplicitCR};
  const bool lineChanged = lineNow.Line != FLineKeysRead.Line ||
                           lineNow.Enter != FLineKeysRead.Enter ||
                           lineNow.ImplicitCR != FLineKeysRead.ImplicitCR;
  // The View menu's toggles, each written only when it changed.
  const struct {
    const char* key;
    std::int32_t now, saved;
  } toggles[] = {
      {"PANEL", Panel1->isVisibleTo(this) ? 1 : 0, FSavedPanel},
      {"HEX", FHex != 0 ? 1 : 0, FSavedHex},
      {"ECHO", FEcho != 0 ? 1 : 0, FSavedEcho},
  };
  bool toggleChanged = false;
  for (const auto& toggle : toggles) toggleChanged |= toggle.now != toggle.saved;
  if (!portChanged && !modeChanged && !lineChanged && !toggleChanged && FChosenDevices.empty())
    return;
  char path[MAX_PATH];
  if (!SettingsPath(path)) {
    MessageBoxA(Handle(),
                "Cannot save the settings.\n\rThe current folder cannot be found, or its path is "
                "too long.",
                "Error", MB_OK | MB_ICONHAND);
    return;
  }
  char lost[128] = {};
  if (portChanged) {
    // Each key only when it changed, so that a file without BAUD goes on
    // following the default; the second is written even when the first failed.
    const bool comSaved =
        !nameChanged || WritePrivateProfileStringA(kSection, "COM", FPort->FName, path) != FALSE;
    const bool baudSaved =
        !baudChanged || WritePrivateProfileStringA(kSection, "BAUD", FPort->FBaud, path) != FALSE;
    if (!comSaved || !baudSaved)
      std::snprintf(lost, sizeof lost, "The port and baud rate chosen will not be used next time.");
  }
  if (modeChanged) {
    char ansi[16];
    std::snprintf(ansi, sizeof ansi, "%d", static_cast<int>(FAnsi));
    if (!WritePrivateProfileStringA(kSection, "ANSI", ansi, path) && lost[0] == '\0')
      std::snprintf(lost, sizeof lost, "The screen mode chosen will not be used next time.");
  }
  if (lineChanged && !SaveLineKeys(path, FLineKeysRead, lineNow) && lost[0] == '\0')
    std::snprintf(lost, sizeof lost, "The line settings chosen will not be used next time.");
  for (const auto& toggle : toggles) {
    if (toggle.now == toggle.saved) continue;
    if (!WritePrivateProfileStringA(kSection, toggle.key, toggle.now != 0 ? "1" : "0", path) &&
        lost[0] == '\0')
      std::snprintf(lost, sizeof lost, "The view chosen will not be used next time.");
  }
  const std::string deviceLost = SaveChosenDevices(path);
  // One box: a file that refused one write refused the others too.
  if (lost[0] == '\0' && !deviceLost.empty())
    std::snprintf(lost, sizeof lost, "The device chosen for %.32s will not be used next time.",
                  deviceLost.c_str());
  if (lost[0] != '\0') {
    char text[MAX_PATH + 160];
    std::snprintf(text, sizeof text, "Cannot save the settings to %s.\n\r%s", path, lost);
    MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
  }
}

// Each chosen device goes into its own key of "PORTS"; every other line of
// the file stays as it was. A key that already holds the path is left alone.
std::string TMainForm::SaveChosenDevices(const char* path) {
  std::string failed;
  for (const auto& [name, device] : FChosenDevices) {
    std::vector<char> saved(kDevicePathSize, '\0');
    GetPrivateProfileStringA(kPortsSection, name.c_str(), "", saved.data(), kDevicePathSize, path);
    if (device == saved.data()) continue;
    if (!WritePrivateProfileStringA(kPortsSection, name.c_str(), device.c_str(), path) &&
        failed.empty())
      failed = name;
  }
  return failed;
}

void TMainForm::LoadPortMap() {
  char path[MAX_PATH];
  if (!SettingsPath(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    SetCommPortMapA(nullptr);
    return;
  }
  std::vector<char> pairs(kPortMapSize, '\0');
  GetPrivateProfileSectionA(kPortsSection, pairs.data(), kPortMapSize, path);
  SetCommPortMapA(pairs.data());
}
