// The command line: `brakmo-terminal [options] [DEVICE]`.
//
// Options come from one table (option, value kind, target field). Short
// options combine (`-b 9600 -p even`, `-b9600`, `-lh`), a long option takes
// its value after "=" or as the next argument (`--parity=even`,
// `--parity even`), "--" ends the options and "-" alone is a device. Options
// and the device may come in any order; a later value of the same option
// replaces an earlier one, though every value given is checked.
//
// The first problem found makes the result saError with one line naming it,
// whatever else the line asks: a bad line never opens a window. Otherwise
// the first of --help, --version and --list given is the action, else saRun.
#pragma once

#include "cli/StartOptions.h"

#include <string>
#include <vector>

// arguments: the command line after the program's name, as given.
TStartOptions ParseCommandLine(const std::vector<std::string>& arguments);

// "Usage: brakmo-terminal [options] [DEVICE] ...": printed after an error.
const char* UsageLine();

// The full --help text: usage, devices, options, settings keys.
std::string HelpText();
