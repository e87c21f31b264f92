// A run without a window: `--headless --script FILE [options] [DEVICE]`. The
// port session and the script on QCoreApplication alone, no display needed.
// Received bytes go to standard output as they come (not with --quiet), the
// script's log lines and the failures to standard error. The settings file
// is read (the port, the line settings, [PORTS]) and never written.
#pragma once

#include "cli/StartOptions.h"

// The exit statuses besides the script's own exit(N).
enum THeadlessStatus : int {
  hsScriptDone = 0,   // the script ended
  hsScriptError = 1,  // a Lua error, or the script could not be loaded
  hsBadArguments = 2,
  hsPortFailed = 3,  // the port cannot be opened (the reason on standard error)
};

// Runs the script of options to its end; the exit status. argv[0] names the
// program for the application object.
int RunHeadless(const TStartOptions& options, char* program);
