// The --help text: the options from their table, the settings keys, a start
// without hardware.
#include "cli/CommandLine.h"

#include "cli/OptionTable.h"

namespace {

// Where an option's help starts; a longer option puts its help on the next line.
constexpr std::size_t kHelpColumn = 27;

// Printed straight after the usage line; it ends in LF, so the LF that HelpText adds leaves a
// blank line before "Options:".
constexpr char kIntro[] =
    "A serial-line terminal for RS-232 devices, USB-serial adapters and pseudo-terminals.\n"
    "\n"
    "DEVICE is the port to open: a device path (/dev/ttyUSB0, /dev/serial/by-id/...,\n"
    "a pseudo-terminal), a port name (COM3, or one mapped in [PORTS]) or a network\n"
    "port (rfc2217://HOST:PORT, tcp://HOST:PORT). Without it, the port of the\n"
    "settings file opens.\n"
    "\n"
    "The options apply to this run: they override the settings file, which keeps\n"
    "its values unless they are changed in the menus.\n";

// Plain text, not built from a table as the options are, so a key, default or exit status changed
// in the code must be changed here by hand. The leading LF sets it off from the last option.
constexpr char kSettings[] =
    "\n"
    "Settings are read from vellix.ini in the folder the terminal starts in, or from\n"
    "the file -c names; the desktop launcher starts it in\n"
    "$XDG_CONFIG_HOME/brakmo-terminal, by default ~/.config/brakmo-terminal.\n"
    "Section [SETTINGS]: COM, BAUD, DATABITS, PARITY, STOPBITS, XONXOFF, CTSCTRL,\n"
    "ENTER, IMPLICITCR, ANSI, ECHO, HEX, TIMESTAMPS, CLASSICCOLOURS, PLOT, PLOTSAMPLES,\n"
    "FONTSIZE, COLUMNS, LINES, PANEL, SCROLLBACK, TRDELAYED, TEXTLOG, XMODEM1K, ZMODEM.\n"
    "COLUMNS and LINES (80 x 24) follow the window when it is resized, FONTSIZE the\n"
    "zoom (Ctrl++, Ctrl+-, Ctrl+0); each is written at close. Tell the board the\n"
    "size with resize (terminal emulation) or stty rows R cols C.\n"
    "Section [MACROS]: F1 ... F12, what the function keys send.\n"
    "Section [SENDHISTORY]: the last lines sent from the send-bytes field.\n"
    "COM1 ... COM9 are /dev/ttyS0 ... /dev/ttyS8 unless section [PORTS] maps them,\n"
    "to a device or a port on the network:\n"
    "  [PORTS]\n"
    "  COM3=/dev/ttyUSB0\n"
    "  COM6=rfc2217://labhost:7000\n"
    "  COM7=tcp://192.168.1.40:7001\n"
    "The menu item COM > Device... lists the serial devices present and writes that\n"
    "line for the port in use.\n"
    "\n"
    "Without hardware, a virtual null-modem cable:\n"
    "  socat -d -d pty,raw,echo=0,link=/tmp/ttyV0 pty,raw,echo=0,link=/tmp/ttyV1\n"
    "with, in vellix.ini (a virtual port has no CTS line):\n"
    "  [SETTINGS]\n"
    "  CTSCTRL=0\n"
    "  [PORTS]\n"
    "  COM2=/tmp/ttyV0\n"
    "then talk to /tmp/ttyV1. A source build also has build/sim_device, a simulated\n"
    "device that prints its line for [PORTS].\n"
    "\n"
    "Exit status: 0, or 2 for a bad command line.\n"
    "More in brakmo-terminal(1).\n";

// "  -b, --baudrate N", then the help, each of its lines at the help column.
std::string OptionLines() {
  std::string text;
  for (const TOptionRow& row : OptionRows()) {
    // Skipped before the loop over Help below, which would read through the null pointer.
    if (row.Help == nullptr) continue;
    // Six spaces are as wide as "  -b, ", so long names start in the same column with or without a
    // short one.
    std::string line = row.Short != '\0' ? std::string("  -") + row.Short + ", " : "      ";
    line += std::string("--") + row.Long;
    // For a flag ValueText is empty, and adding it would leave a stray space that counts towards
    // the width tested next.
    if (row.Kind != TValueKind::vkFlag) line += " " + ValueText(row);
    // At least two spaces part option and help. "  -b, --baudrate N" is 18 characters and gets 9
    // spaces; the parity row is 39 long, so its help starts on a new line. Without the test, the
    // unsigned subtraction would wrap for a line longer than 27.
    line += line.size() < kHelpColumn - 1 ? std::string(kHelpColumn - line.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
    // An LF inside a help text, as in the flow row, is followed by 27 spaces so that the second
    // line stays in the help column.
    for (const char* c = row.Help; *c != '\0'; ++c)
      line += *c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, *c);
    text += line + "\n";
  }
  return text;
}

}  // namespace

std::string HelpText() {
  return "Usage: brakmo-terminal [options] [DEVICE]\n" + std::string(kIntro) + "\nOptions:\n" +
         OptionLines() + kSettings;
}
