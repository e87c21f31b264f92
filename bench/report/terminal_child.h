// The terminal in a child process of the report: its main, and the report's
// hold on it (the process and the pipes to it).
#pragma once

#include "pty_feed.h"

#include <string>

#include <sys/types.h>

// The child: `<program> --terminal <folder> <capture file> [<X display>]`.
// The folder holds the settings file. The window runs offscreen, or with a
// display on that X server (the xcb platform). Prints "ready" once the port
// is open and the capture runs, then answers on its standard input: 'k' types
// the key k into the window, 's' prints the longest tick and the longest event
// handled since the last 's' (microseconds), 'w' prints the window's X id and
// whether it is the active window ("<id> 1"), 'q' closes the window and ends.
int TerminalChildMain(int argc, char** argv);

// The folder a child runs in: a temporary one for its settings file, its
// capture file and its log, removed with them when the object goes.
class TerminalFolder {
 public:
  TerminalFolder();  // path is empty when no folder could be made
  ~TerminalFolder();
  TerminalFolder(const TerminalFolder&) = delete;
  TerminalFolder& operator=(const TerminalFolder&) = delete;

  // Writes the settings file: COM2 mapped to port, no CTS handshake, and
  // settingsLines (e.g. "PLOT=1\n").
  void MapCom2(const std::string& port, const std::string& settingsLines = std::string()) const;
  // The child's log, each line after a line break and indented.
  std::string Log() const;

  std::string path, capture;
};

class TerminalChild {
 public:
  // Starts the child; pid is -1 when it could not be started. Its standard
  // error goes to terminal.log in the folder.
  TerminalChild(const std::string& self, const std::string& folder, const std::string& capture,
                const std::string& display = std::string());
  // Asks it to end and waits 10 s for it; kills it then.
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  void Send(char command);
  // The next line the child prints, "" after the time-out.
  std::string Line(Clock::duration timeout);
  bool WaitForExit(Clock::duration timeout);

  pid_t pid = -1;
  int toChild = -1, fromChild = -1;

 private:
  std::string pending_;
};
