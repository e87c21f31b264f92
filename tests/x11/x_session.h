// Tests on a real X server, for what the offscreen platform cannot show:
// focus, menus, the clipboard, the mouse, window placement.
//
// TerminalUnderX runs the built program as a child process on the xcb
// platform, in a temporary directory of its own whose vellix.ini maps COM2 to
// the slave of a pseudo-terminal; the test holds the master and plays the
// device. Input goes through the X server as real XTest events (xdotool);
// pictures come from ImageMagick's import. Nothing sleeps for a fixed time:
// every wait is for a condition, with a deadline.
//
// XSessionTest is the fixture: it skips when no X display answers (and fails
// instead when BRAKMO_X11_REQUIRED is set, as scripts/test.sh does), and
// keeps a picture of the whole screen when a test fails.
#pragma once

#include "support/pty.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace x11 {

using std::chrono::milliseconds;
// Long enough for a program built with the sanitizers to start on a busy machine.
constexpr milliseconds kDeadline{20000};

// Calls done() until it returns true or the deadline passes; its last answer.
bool WaitUntil(const std::function<bool()>& done, milliseconds deadline = kDeadline);

// Runs a tool to its end; false when it cannot start, fails or outlives the
// deadline (it is killed then). Its standard output goes to out.
bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             milliseconds deadline = kDeadline);

// Whether a program's output says it found no X server to talk to.
bool CouldNotConnectToDisplay(const QString& output);

// Whether the X display in DISPLAY answers and the tools are installed; why
// not, when not.
bool XSessionAvailable(QString* why);

// The bounding box of the pixels of exactly this colour; empty when none.
QRect ColourBox(const QImage& image, QRgb colour, const QRect& within = QRect());

// The screen in a picture of the main window: the rows that are black at the
// window's right edge, which no cell reaches, between the menu bar and the
// status bar.
QRect ScreenArea(const QImage& window);

class TerminalUnderX;

// Where the caret stands, waiting through its blink; empty when it does not
// show before the deadline.
QRect ShownCaret(const TerminalUnderX& terminal);

// The screen's cells in the main window's coordinates, measured from the
// caret while it stands at the first cell.
struct CellGrid {
  QRect area;
  int width = 0, height = 0;
  bool Valid() const { return width > 0 && height > 0; }
  QPoint Centre(int row, int column) const {
    return {width * (column + 1) + width / 2, area.top() + height * (row + 1) + height / 2};
  }
};
CellGrid MeasureCells(const TerminalUnderX& terminal);

class TerminalUnderX {
 public:
  // settingsLines: extra lines for the [SETTINGS] section, e.g. "ECHO=1\n".
  explicit TerminalUnderX(const std::string& settingsLines = std::string());
  ~TerminalUnderX();  // ends the program
  TerminalUnderX(const TerminalUnderX&) = delete;
  TerminalUnderX& operator=(const TerminalUnderX&) = delete;

  // The display the program is started on; the caller's DISPLAY unless set.
  void SetDisplay(const QString& display) { FDisplay = display; }
  // Starts the program, waits for its window and gives it the keyboard. A
  // program that could not connect to the display is started once more, and
  // the test's log says so.
  bool Start(QString* why);
  // How often Start started the program.
  int Starts() const { return FStarts; }

  // ---- input, as real events through the X server
  // Key chords in xdotool's names, one after the other: "alt+b", "Down",
  // "Return", "shift+Prior", "ctrl+c".
  bool Key(const QString& chords);
  bool Type(const QString& text);
  // Points in the main window's coordinates. Buttons: 1 left, 2 middle, 3 right.
  bool Click(QPoint at, int button = 1);
  // The same in another of the program's windows (an open menu, a dialog).
  bool ClickIn(const QString& window, QPoint at, int button = 1);
  bool Drag(QPoint from, QPoint to, int button = 1);
  // Turns the wheel: negative steps up, positive down.
  bool Wheel(QPoint at, int steps);
  bool DoubleClick(QPoint at);

  // ---- the device end of COM2
  // Reads until count bytes came or the deadline passed.
  std::string ReadDevice(size_t count) { return FPty.Read(count); }
  std::string ReadDevice(size_t count, std::chrono::milliseconds wait) {
    return FPty.Read(count, wait);
  }
  bool WriteDevice(const std::string& bytes);
  // The device end's descriptor, for reading the line's termios (TCGETS2 on
  // the master reads the slave's).
  int DeviceMaster() const { return FPty.master; }

  // ---- the X selections through xclip: "primary" or "clipboard"
  // The selection's text as UTF-8; empty when nobody holds it.
  QByteArray ReadSelection(const QString& selection) const;
  // Holds the selection with this text (an xclip that serves it until
  // another program takes it or this object goes) and waits until it reads
  // back.
  bool SetSelection(const QString& selection, const QByteArray& text);

  // ---- what the program shows
  QImage Grab() const;  // the main window's pixels, null when it cannot be taken
  // The program's shown top-level windows: the main window, open menus,
  // dialogs and message boxes; their X ids.
  int ShownWindows() const { return static_cast<int>(ShownWindowIds().size()); }
  QStringList ShownWindowIds() const;
  // A shown window of the program whose title matches the regular expression,
  // waited for; its X id, or "" when none shows before the deadline.
  QString WaitForWindowTitled(const QString& pattern) const;
  // Waits until the X server gives the keyboard to that window: keys typed
  // before it does go to the window that had it.
  bool WaitForKeyboard(const QString& window) const;
  // A window's place and size on the screen; empty when it cannot be read.
  QRect Geometry(const QString& window) const;
  bool WaitForShownWindows(int count) {
    return WaitUntil([&] { return ShownWindows() == count; });
  }
  bool Running() const { return FProgram.state() == QProcess::Running; }
  // Ends the program the way a logout does (SIGTERM) and waits for it; true
  // when it closed its window and exited cleanly.
  bool Close();
  QString SettingsFile() const;  // the text of its vellix.ini
  QString Output() const;        // what the program wrote to stdout and stderr
  const QString& Window() const { return FWindow; }

 private:
  // Starts the program and waits for its main window, or for the program to
  // end; false when the window does not show.
  bool LaunchUntilWindowShows(QString* why);

  PtyPair FPty;
  QTemporaryDir FDir;
  QProcess FProgram;
  std::map<QString, std::unique_ptr<QProcess>> FSelectionOwners;
  QString FWindow;  // the main window's X id
  QString FDisplay;
  int FStarts = 0;
};

class XSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts a terminal with these extra settings, in terminal; ASSERT_TRUE it.
  ::testing::AssertionResult StartTerminal(const std::string& settingsLines = std::string());

  std::unique_ptr<TerminalUnderX> terminal;
};

}  // namespace x11
