// The initialisation file: vellix.ini in the current directory, section
// "SETTINGS". ReadSettings gives its values once at start (the window hands
// them to the port session and the view); at close the window writes back
// what changed (WriteSettings: the port name and the baud text, the screen
// mode, the line keys, the button panel, hex and echo, each only when it
// changed, and the devices chosen in the device dialog that opened;
// WriteToolSettings: TIMESTAMPS, CLASSICCOLOURS, PLOT and the screen's size), and says so when
// it cannot. LoadPortMap hands the "PORTS" section (port name = device path) to the platform; of
// that section only the keys of chosen devices are ever written.
#pragma once

#include "port/ComPort.h"
#include "screen/Screen.h"
#include "screen/Scrollback.h"
#include "settings/LineKeys.h"

#include <cstdint>
#include <map>
#include <string>

// The working port name of start-up: one character more than TComPort::FName
// holds, so that a longer name in the settings shows as too long.
constexpr int kPortNameText = sizeof(TComPort::FName) + 1;

// Room for the device path a port name leads to.
constexpr int kDevicePathSize = 4096;

constexpr std::int32_t kDefaultPlotSamples = 100000;
// 16 series of 14-byte samples: at most 224 MB when every ring is full.
constexpr std::int32_t kMaxPlotSamples = 1000000;

// The values of the file, or their defaults. Flags read as 1 only from an
// exact 1; rows, kept rows and the rate are brought into their ranges.
struct TSettings {
  char Port[kPortNameText] = "COM2";
  char Baud[8] = "115200";  // cut to 7 characters
  std::int32_t Echo = 0;
  std::int32_t Hex = 0;
  std::int32_t SendDelay = 0;  // TRDELAYED
  std::int32_t Ansi = 0;
  std::int32_t FontSize = kDefaultFontSize;
  std::int32_t CtsFlow = 1;  // CTSCTRL as written; the line keys hold the handshake
  std::int32_t Lines = kDefaultLines;
  std::int32_t Columns = kDefaultColumns;
  std::int32_t Panel = 0;
  std::int32_t ScrollbackRows = kDefaultScrollbackRows;
  std::int32_t Xmodem1K = 0;
  std::int32_t ZmodemAuto = 1;
  TLineKeys LineKeys;
  std::int32_t Timestamps = 0;
  std::int32_t Plot = 0;
  // Samples the plot keeps a series: 1 .. kMaxPlotSamples.
  std::int32_t PlotSamples = kDefaultPlotSamples;
  // The emulation's default text in the received red of the text modes.
  std::int32_t ClassicColours = 0;
  // The text log's file, a relative name taken from the settings file's
  // folder; empty for none.
  std::string TextLog;
};

// The settings file's path: the one UseSettingsFile chose, else the current
// directory + "/vellix.ini". False when it does not fit in MAX_PATH.
bool SettingsPath(char* path);
// -c: SettingsPath gives file from now on (a relative name taken from the
// current directory as it is now); nullptr or "" goes back to ./vellix.ini.
// False when the path does not fit in MAX_PATH: SettingsPath then fails
// rather than fall back to another file.
bool UseSettingsFile(const char* file);

// The values of the file at path; all defaults when path is nullptr or no
// file is there.
TSettings ReadSettings(const char* path);

// Whether now differs from read in what WriteSettings writes (the port and
// rate aside, which the caller compares).
bool SettingsChanged(const TSettings& read, const TSettings& now);
// Which of the port name and the baud text changed.
struct TPortChange {
  bool name = false;
  bool baud = false;
};
// Writes into the file at path what differs between read and now, the port
// name and baud text each when it changed, and the devices chosen by port
// name. What could not be saved as the box says it ("The screen mode chosen
// will not be used next time."), or "" when everything was.
std::string WriteSettings(const char* path, const TSettings& read, const TSettings& now,
                          TPortChange port, const std::map<std::string, std::string>& devices);
// TIMESTAMPS, CLASSICCOLOURS, PLOT, COLUMNS, LINES and FONTSIZE, each when it changed; a write
// that fails costs only that key.
void WriteToolSettings(const char* path, const TSettings& read, const TSettings& now);

// Hands the "PORTS" section of the settings file to the platform.
void LoadPortMap();
