// The program's entry: the command line, then the application object, the
// main window, the message loop. A bad command line, --help, --version and
// --list are answered before the application object exists, so they need no
// display and never open a window.
#include "app/MainDlg.h"
#include "cli/CommandLine.h"
#include "cli/DeviceList.h"
#include "headless/HeadlessRun.h"
#include "vcl/session_end.h"
#include "win32/ui_host.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr char kVersion[] = "brakmo-terminal " BRAKMO_VERSION "\n";
// The exit status of a bad command line, as usual for command-line programs.
constexpr int kBadCommandLine = 2;

// Prints text and reports whether it reached standard output, so that
// `brakmo-terminal --help > /dev/full` does not exit 0.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int ListDevices() {
  const std::vector<win32::SerialDeviceInfo> devices = win32::ListSerialDevices();
  if (devices.empty()) std::fputs("brakmo-terminal: no serial devices found\n", stderr);
  return Answer(DeviceListText(devices));
}

}  // namespace

int main(int argc, char** argv) {
  const TStartOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.Action) {
    case TStartAction::saError:
      std::fprintf(stderr, "%s\n%s\n", options.Error.c_str(), UsageLine());
      return kBadCommandLine;
    case TStartAction::saHelp:
      return Answer(HelpText());
    case TStartAction::saVersion:
      return Answer(kVersion);
    case TStartAction::saList:
      return ListDevices();
    case TStartAction::saRun:
      break;
  }
  // A run without a window never makes the GUI's application object, so it
  // needs no display.
  if (options.Headless) return RunHeadless(options, argv[0]);

  // Qt takes options of its own from the arguments it is given (-reverse,
  // -style ...); the command line is the terminal's alone, and a device named
  // after one of them must stay a device.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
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
    TMainForm form(options);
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
