// What the command line asks of one run: the action, the device to open, the
// files to use, and the settings that override the settings file for this
// run only. Produced by ParseCommandLine (cli/CommandLine.h) before any
// window exists; the window takes it at start.
//
// An override stands for the settings file's key of the same meaning and is
// applied on top of what the file says. It is never written back by itself:
// only a setting the user then changes in the menus is saved, as always.
#pragma once

#include "port/LineSettings.h"

#include <cstdint>
#include <optional>
#include <string>

enum class TStartAction {
  saRun,      // open the window (or run headless)
  saHelp,     // print the help text, exit 0
  saVersion,  // print the version, exit 0
  saList,     // print the serial devices present, exit 0
  saError,    // print Error and the usage line to stderr, exit 2
};

// -f: which flow control runs, as the XONXOFF and CTSCTRL keys together.
enum TFlowControl : int {
  fcNone = 0,  // XONXOFF=0, CTSCTRL=0
  fcHard = 1,  // XONXOFF=0, CTSCTRL=1 (RTS/CTS)
  fcSoft = 2,  // XONXOFF=1, CTSCTRL=0
};

// Each field absent unless the command line gave it; a given one is already
// checked and stands for a value the settings file could hold.
struct TStartOverrides {
  std::optional<std::string> Baud;   // BAUD: a baud text RateOfText accepts, "9600"
  std::optional<BYTE> DataBits;      // DATABITS: 5..8
  std::optional<char> Parity;        // PARITY: 'N', 'E', 'O', 'M' or 'S'
  std::optional<BYTE> StopBits;      // STOPBITS: 1 or 2
  std::optional<TFlowControl> Flow;  // XONXOFF and CTSCTRL
  std::optional<TEnterSends> Enter;  // ENTER
  std::optional<std::int32_t> Ansi;  // ANSI: 0 plain text, 1 ANSI sequences, 2 emulation
};

struct TStartOptions {
  TStartAction Action = TStartAction::saRun;
  // saError: one line naming the problem, printable as it is.
  std::string Error;
  // The port to use in place of the settings file's COM: a path, a port name
  // or a network port, exactly as given.
  std::optional<std::string> Device;
  // -c: the settings file in place of ./vellix.ini.
  std::optional<std::string> SettingsFile;
  // --capture: a capture started at start, appending to the file.
  std::optional<std::string> CaptureFile;
  // --log: the text log started at start.
  std::optional<std::string> LogFile;
  // --script, --headless, --quiet: a script run at start; without a window;
  // without received bytes on standard output.
  std::optional<std::string> ScriptFile;
  bool Headless = false;
  bool Quiet = false;
  TStartOverrides Overrides;
};
