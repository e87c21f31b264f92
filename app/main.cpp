// The program's entry: the application object, the main window, the message
// loop. --help and --version answer before the application object exists, so
// they need no display; every other argument is ignored.
#include "app/MainDlg.h"
#include "vcl/session_end.h"
#include "win32/ui_host.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr char kHelp[] =
    "Usage: brakmo-terminal [--help | --version]\n"
    "A serial-line terminal for RS-232 devices, USB-serial adapters and pseudo-terminals.\n"
    "\n"
    "Settings are read from vellix.ini in the folder the terminal starts in; the\n"
    "desktop launcher starts it in $XDG_CONFIG_HOME/brakmo-terminal, by default\n"
    "~/.config/brakmo-terminal. Section [SETTINGS]: COM, BAUD, ECHO, HEX, TRDELAYED,\n"
    "ANSI, FONTSIZE, CTSCTRL, LINES, PANEL, SCROLLBACK, TIMESTAMPS, TEXTLOG, XMODEM1K,\n"
    "ZMODEM, DATABITS, PARITY, STOPBITS, XONXOFF, ENTER, IMPLICITCR. Section [MACROS]:\n"
    "F1 ... F12; [SENDHISTORY] holds the last lines sent.\n"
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
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "More in brakmo-terminal(1).\n";

constexpr char kVersion[] = "brakmo-terminal " BRAKMO_VERSION "\n";

// Prints text and reports whether it reached standard output, so that
// `brakmo-terminal --help > /dev/full` does not exit 0.
int Answer(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return Answer(kHelp);
    if (std::strcmp(argv[i], "--version") == 0) return Answer(kVersion);
  }

  QApplication application(argc, argv);
  // Boxes, beeps and pauses are the desktop's.
  win32::UseDesktopHost();
  // Lets the desktop find the launcher, and with it the icon, for the window.
  QGuiApplication::setDesktopFileName(QStringLiteral("brakmo-terminal"));
  // A logout or `kill` closes the window as its close box does, so the
  // settings are saved and the port is released with its lines dropped.
  TSessionEnd sessionEnd([] {
    if (MainForm != nullptr) MainForm->close();
  });
  try {
    TMainForm form;
    MainForm = &form;
    form.show();
    application.exec();
    MainForm = nullptr;
  } catch (const std::exception& error) {
    MainForm = nullptr;
    MessageBoxA(nullptr, error.what(), "Brakmo - Terminal V 1.00", MB_OK | MB_ICONHAND);
  } catch (...) {
    MainForm = nullptr;
    MessageBoxA(nullptr, "Unknown exception.", "Brakmo - Terminal V 1.00", MB_OK | MB_ICONHAND);
  }
  return 0;
}
