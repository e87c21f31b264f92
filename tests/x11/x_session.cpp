/*
 * Drives a real GUI program through an X server by running command-line tools, and reads back what
 * it shows. Each input, query and picture is a short-lived xdotool, import or xclip process
 * started by RunTool, and conditions that take time are polled through WaitUntil. The constructor
 * writes the settings, Start launches the program and stores its main window's id in FWindow, and
 * the input and picture methods depend on that id or on the keyboard focus Start sets. The pixel
 * helpers turn a picture into caret and cell positions. The fixture creates the terminal, records
 * evidence after a failure and ends the program.
 */
#include "x11/x_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#ifndef BRAKMO_PROGRAM
#error "BRAKMO_PROGRAM names the program under test"
#endif

namespace x11 {

namespace {

// The pause between two tries; the time a try itself takes comes on top, which counts when the
// condition runs a tool.
constexpr milliseconds kPollInterval{20};
const QString kXdotool = QStringLiteral("xdotool");
const QString kImport = QStringLiteral("import");
const QString kXclip = QStringLiteral("xclip");

QString Number(int n) {
  return QString::number(n);
}

// The tools get their arguments in UTF-8, as QProcess passes them, and
// xdotool reads the text it types in the locale's encoding: so they run in a
// UTF-8 locale whatever the caller's (a bare system has only C).
QProcessEnvironment ToolEnvironment() {
  // LC_ALL overrides LANG and the other LC_ variables, so setting this one is enough whatever was
  // inherited.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  return env;
}

}  // namespace

// The condition is tried at least once, even with a zero deadline. A slow condition can overrun
// the deadline, since the clock is read only between tries.
bool WaitUntil(const std::function<bool()>& done, milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    // One last try after time is up: the condition may have come true since the check above.
    if (std::chrono::steady_clock::now() >= end) return done();
    // QProcess learns of its child's end and sends queued input through the event loop. Without
    // this, a condition that asks Running() could go on seeing a dead program as alive.
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(kPollInterval.count()));
  }
}

// The deadline applies to the start and to the run separately, so a call can take up to about
// twice as long. When the tool does not start or times out, out is left untouched; when it ends
// with an error, out still receives what it printed.
bool RunTool(const QString& program, const QStringList& args, QByteArray* out,
             milliseconds deadline) {
  QProcess tool;
  tool.setProcessEnvironment(ToolEnvironment());
  // Messages on standard error must not mix into the output, which callers parse as window ids or
  // decode as PNG data.
  tool.setProcessChannelMode(QProcess::SeparateChannels);
  tool.start(program, args);
  if (!tool.waitForStarted(static_cast<int>(deadline.count()))) return false;
  if (!tool.waitForFinished(static_cast<int>(deadline.count()))) {
    tool.kill();
    // Reaps the killed child before the QProcess is destroyed.
    tool.waitForFinished();
    return false;
  }
  if (out) *out = tool.readAllStandardOutput();
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool CouldNotConnectToDisplay(const QString& output) {
  // Qt's xcb platform says so before it gives up.
  return output.contains(QLatin1String("could not connect to display"));
}

// Goes from the cheap checks to the costly one, since asking the display needs xdotool itself.
// Only the first obstacle is reported; why must not be null and is written only when the result is
// false.
bool XSessionAvailable(QString* why) {
  for (const QString& tool : {kXdotool, kImport, kXclip}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      *why = tool + QStringLiteral(" is not installed (scripts/deps.sh installs it)");
      return false;
    }
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    *why = QStringLiteral("DISPLAY is not set");
    return false;
  }
  if (!RunTool(kXdotool, {QStringLiteral("getdisplaygeometry")}, nullptr, milliseconds(5000))) {
    *why = QStringLiteral("the X display ") + qEnvironmentVariable("DISPLAY") +
           QStringLiteral(" does not answer");
    return false;
  }
  return true;
}

// A null within means the whole image. An area outside the image leaves nothing to scan and gives
// an empty box. Matches at (3,4) and (5,9) give x 3, y 4, width 3, height 6.
QRect ColourBox(const QImage& image, QRgb colour, const QRect& within) {
  const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
  // This format stores each pixel as one 32-bit QRgb, which the cast of the scan line below relies
  // on.
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    // The mask drops the alpha byte, so only red, green and blue are compared. Uniting with the
    // initial null box yields the pixel's own rectangle.
    for (int x = area.left(); x <= area.right(); ++x)
      if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// Follows one column, a pixel in from the right edge, and takes the first unbroken run of black
// rows. In a picture 100 rows high with rows 20 to 79 black, top is 20, bottom is 79 and the
// height is 60. With no black row the result lies just below the picture, so ColourBox finds
// nothing in it.
QRect ScreenArea(const QImage& window) {
  const int x = window.width() - 2;
  int top = 0;
  while (top < window.height() && window.pixel(x, top) != qRgb(0, 0, 0)) ++top;
  int bottom = top;
  while (bottom + 1 < window.height() && window.pixel(x, bottom + 1) == qRgb(0, 0, 0)) ++bottom;
  return QRect(0, top, window.width(), bottom - top + 1);
}

QRect ShownCaret(const TerminalUnderX& terminal) {
  // The caret inverts the black screen to white (the status bar has white
  // edges of its own).
  QRect caret;
  WaitUntil([&] {
    const QImage window = terminal.Grab();
    if (window.isNull()) return false;
    caret = ColourBox(window, qRgb(255, 255, 255), ScreenArea(window));
    // Nothing white is found while the caret is blinked off, so the wait goes on. Any other white
    // in the screen area would stretch the box past two pixels, so the caret must be the only
    // white there.
    return caret.width() == 2 && caret.height() > 2;
  });
  return caret;
}

CellGrid MeasureCells(const TerminalUnderX& terminal) {
  // The caret stands at the top left of the cursor cell, one cell from the
  // screen's left and top edges.
  CellGrid grid;
  const QRect caret = ShownCaret(terminal);
  // A second picture is enough here: only the black area is read from it, so the caret may have
  // blinked off meanwhile.
  const QImage window = terminal.Grab();
  if (caret.isEmpty() || window.isNull()) return grid;
  grid.area = ScreenArea(window);
  // The screen starts at the window's left edge, so the caret's x is one cell's width; the height
  // has to be counted from the area's top. A caret at (9,48) with the area's top at 30 gives cells
  // of 9 by 18, and Centre(0, 0) is then (13,57).
  grid.width = caret.x();
  grid.height = caret.y() - grid.area.top();
  return grid;
}

// ------------------------------------------------------------------ TerminalUnderX

TerminalUnderX::TerminalUnderX(const std::string& settingsLines) {
  // The [PORTS] header follows settingsLines directly, so each extra line must end in a newline. A
  // pseudo-terminal has no CTS line, hence CTSCTRL=0.
  const std::string ini =
      "[SETTINGS]\nCTSCTRL=0\n" + settingsLines + "[PORTS]\nCOM2=" + FPty.slavePath + "\n";
  QFile file(FDir.filePath(QStringLiteral("vellix.ini")));
  if (file.open(QIODevice::WriteOnly)) file.write(ini.data(), static_cast<qint64>(ini.size()));
}

// Every child is waited for here because the members go after this body: the program should be
// gone before its directory and pseudo-terminal are. It gets five seconds to react to SIGTERM
// before it is killed.
TerminalUnderX::~TerminalUnderX() {
  for (auto& owner : FSelectionOwners) {
    if (!owner.second) continue;
    owner.second->kill();
    owner.second->waitForFinished();
  }
  if (FProgram.state() == QProcess::NotRunning) return;
  FProgram.terminate();
  if (!FProgram.waitForFinished(5000)) {
    FProgram.kill();
    FProgram.waitForFinished();
  }
}

bool TerminalUnderX::Start(QString* why) {
  if (!FDir.isValid() || FPty.master < 0) {
    *why = QStringLiteral("no temporary directory or pseudo-terminal");
    return false;
  }
  // The xcb platform whatever the caller's environment says, and a runtime
  // directory of its own so Qt does not complain about a missing one.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const QString runtime = FDir.filePath(QStringLiteral("run"));
  QDir().mkpath(runtime);
  // Owner-only access (0700) is what Qt expects of a runtime directory.
  QFile::setPermissions(runtime,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  // Only the program gets this display; the tools keep the caller's. SetDisplay therefore has to
  // come before Start.
  if (!FDisplay.isEmpty()) env.insert(QStringLiteral("DISPLAY"), FDisplay);
  FProgram.setProcessEnvironment(env);
  FProgram.setWorkingDirectory(FDir.path());
  FProgram.setProcessChannelMode(QProcess::MergedChannels);
  // A file rather than a pipe lets Output() be read while the program runs as well as after it
  // ended.
  FProgram.setStandardOutputFile(FDir.filePath(QStringLiteral("output.txt")));

  // An X server refuses a connection now and then (while it resets, or under
  // load), and the program then ends at once; one more start rides over that.
  if (!LaunchUntilWindowShows(why)) {
    // Only a program that ended with the connection message is started again. One that runs
    // without showing its window, or ended for another reason, is a real failure.
    if (Running() || !CouldNotConnectToDisplay(Output())) return false;
    // Logged before the relaunch because starting again truncates output.txt.
    std::cerr << "[ harness  ] the program could not connect to the display; starting it "
                 "again. Its output:\n"
              << Output().toStdString() << "\n";
    if (!LaunchUntilWindowShows(why)) return false;
  }

  // A window manager activates the window on request; without one the
  // keyboard focus is set directly.
  const bool managed = RunTool(kXdotool, {QStringLiteral("getactivewindow")});
  // With --sync xdotool returns once the window has the focus, so the first keys of a test do not
  // go elsewhere.
  if (!RunTool(kXdotool,
               {managed ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
                QStringLiteral("--sync"), FWindow})) {
    *why = QStringLiteral("cannot give the window the keyboard");
    return false;
  }
  return true;
}

// The count goes up before the launch, so a start that fails is counted too.
bool TerminalUnderX::LaunchUntilWindowShows(QString* why) {
  ++FStarts;
  FProgram.start(QStringLiteral(BRAKMO_PROGRAM), {});
  if (!FProgram.waitForStarted(static_cast<int>(kDeadline.count()))) {
    *why = QStringLiteral("cannot start ") + QStringLiteral(BRAKMO_PROGRAM);
    return false;
  }

  const QStringList search = {QStringLiteral("search"),
                              QStringLiteral("--all"),
                              QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"),
                              QString::number(FProgram.processId()),
                              QStringLiteral("--name"),
                              QStringLiteral("^Brakmo - Terminal")};
  // Ends early when the program does, so its output tells why.
  WaitUntil([&] {
    QByteArray out;
    if (RunTool(kXdotool, search, &out))
      FWindow = QString::fromLatin1(out).section(QLatin1Char('\n'), 0, 0).trimmed();
    return !FWindow.isEmpty() || !Running();
  });
  // The wait also succeeds when the program ends, so the window id decides, not the wait's result.
  if (FWindow.isEmpty()) {
    *why = QStringLiteral("the main window did not show:\n") + Output();
    return false;
  }
  return true;
}

// Each chord becomes an argument of its own: "Down Down Return" is three presses in that order.
// They go to whatever window has the focus, and true means xdotool sent them, not that the program
// has handled them.
bool TerminalUnderX::Key(const QString& chords) {
  return RunTool(kXdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                       QStringLiteral("20")} +
                               chords.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

bool TerminalUnderX::Type(const QString& text) {
  return RunTool(kXdotool,
                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool TerminalUnderX::Click(QPoint at, int button) {
  return ClickIn(FWindow, at, button);
}

// Move and click share one xdotool run, and --sync holds the click back until the pointer has
// arrived.
bool TerminalUnderX::ClickIn(const QString& window, QPoint at, int button) {
  return RunTool(kXdotool,
                 {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                  window, Number(at.x()), Number(at.y()), QStringLiteral("click"), Number(button)});
}

// The second move happens between press and release, so the program sees motion with the button
// held.
bool TerminalUnderX::Drag(QPoint from, QPoint to, int button) {
  return RunTool(
      kXdotool,
      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), FWindow,
       Number(from.x()), Number(from.y()), QStringLiteral("mousedown"), Number(button),
       QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), FWindow,
       Number(to.x()), Number(to.y()), QStringLiteral("mouseup"), Number(button)});
}

// X reports wheel steps as clicks of button 4 (up) and 5 (down): -3 becomes three clicks of button
// 4. Zero steps do not even move the pointer.
bool TerminalUnderX::Wheel(QPoint at, int steps) {
  if (steps == 0) return true;
  return RunTool(
      kXdotool,
      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), FWindow,
       Number(at.x()), Number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
       Number(std::abs(steps)), steps < 0 ? QStringLiteral("4") : QStringLiteral("5")});
}

bool TerminalUnderX::DoubleClick(QPoint at) {
  return RunTool(
      kXdotool,
      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), FWindow,
       Number(at.x()), Number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
       QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

// An empty result can mean an empty selection, one nobody holds, or a failed xclip.
QByteArray TerminalUnderX::ReadSelection(const QString& selection) const {
  QByteArray text;
  if (!RunTool(kXclip, {QStringLiteral("-o"), QStringLiteral("-selection"), selection}, &text))
    return QByteArray();
  return text;
}

bool TerminalUnderX::SetSelection(const QString& selection, const QByteArray& text) {
  // Creates an empty slot on first use; each selection has at most one xclip of ours, and the old
  // one is ended before its replacement starts.
  auto& owner = FSelectionOwners[selection];
  if (owner) {
    owner->kill();
    owner->waitForFinished();
  }
  // -quiet keeps xclip in the foreground, so it ends with this object.
  owner = std::make_unique<QProcess>();
  owner->setProcessEnvironment(ToolEnvironment());
  owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  owner->setStandardOutputFile(QProcess::nullDevice());
  owner->start(kXclip, {QStringLiteral("-quiet"), QStringLiteral("-i"),
                        QStringLiteral("-selection"), selection});
  if (!owner->waitForStarted(static_cast<int>(kDeadline.count()))) return false;
  owner->write(text);
  // xclip reads its input to the end before it offers the text, so the channel must be closed. The
  // wait below then lets the queued bytes go out and keeps the caller from pasting the previous
  // content.
  owner->closeWriteChannel();
  return WaitUntil([&] { return ReadSelection(selection) == text; });
}

// A write may take only part of the bytes, so the loop continues from where it stopped. After a
// false result some of them may already have been sent.
bool TerminalUnderX::WriteDevice(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(FPty.master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

QImage TerminalUnderX::Grab() const {
  QByteArray png;
  if (FWindow.isEmpty() ||
      !RunTool(kImport, {QStringLiteral("-window"), FWindow, QStringLiteral("png:-")}, &png))
    return QImage();
  return QImage::fromData(png, "PNG");
}

// A failed search also gives an empty list, so zero windows and a tool error look the same.
QStringList TerminalUnderX::ShownWindowIds() const {
  QByteArray out;
  // xdotool fails when nothing matches.
  if (!RunTool(kXdotool,
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(FProgram.processId())},
               &out))
    return {};
  return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TerminalUnderX::WaitForWindowTitled(const QString& pattern) const {
  QString found;
  WaitUntil([&] {
    QByteArray out;
    // --all: the windows of the program with that title, not those with either.
    if (RunTool(kXdotool,
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(FProgram.processId()),
                 QStringLiteral("--name"), pattern},
                &out))
      found = QString::fromLatin1(out).section(QLatin1Char('\n'), 0, 0).trimmed();
    return !found.isEmpty();
  });
  return found;
}

// The ids are compared as text, so window should be an id as xdotool prints it, such as one from
// ShownWindowIds.
bool TerminalUnderX::WaitForKeyboard(const QString& window) const {
  return WaitUntil([&] {
    QByteArray out;
    return RunTool(kXdotool, {QStringLiteral("getwindowfocus")}, &out) &&
           QString::fromLatin1(out).trimmed() == window;
  });
}

QRect TerminalUnderX::Geometry(const QString& window) const {
  QByteArray out;
  if (!RunTool(kXdotool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
               &out))
    return QRect();
  // Lines of NAME=value: WINDOW, X, Y, WIDTH, HEIGHT, SCREEN.
  int values[4] = {0, 0, -1, -1};
  const char* names[4] = {"X", "Y", "WIDTH", "HEIGHT"};
  for (const QString& line : QString::fromLatin1(out).split(QLatin1Char('\n'))) {
    for (int i = 0; i < 4; ++i)
      if (line.section(QLatin1Char('='), 0, 0) == QLatin1String(names[i]))
        values[i] = line.section(QLatin1Char('='), 1).toInt();
  }
  if (values[2] < 0 || values[3] < 0) return QRect();
  return QRect(values[0], values[1], values[2], values[3]);
}

// False when the program had already ended, since it then did not close on this request. After a
// successful Close a test must reset terminal itself, because TearDown expects a running program.
bool TerminalUnderX::Close() {
  if (!Running()) return false;
  FProgram.terminate();
  if (!FProgram.waitForFinished(static_cast<int>(kDeadline.count()))) return false;
  return FProgram.exitStatus() == QProcess::NormalExit && FProgram.exitCode() == 0;
}

// Read from disk on each call, so choices saved at exit appear only after Close.
QString TerminalUnderX::SettingsFile() const {
  QFile file(FDir.filePath(QStringLiteral("vellix.ini")));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(file.readAll());
}

QString TerminalUnderX::Output() const {
  QFile file(FDir.filePath(QStringLiteral("output.txt")));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLocal8Bit(file.readAll());
}

// ------------------------------------------------------------------ XSessionTest

void XSessionTest::SetUp() {
  QString why;
  if (XSessionAvailable(&why)) return;
  const std::string text = why.toStdString() +
                           ": these tests need a real X server (scripts/test.sh runs them "
                           "under Xvfb)";
  // Both this and the skip below return from SetUp, and GoogleTest then does not run the test
  // body.
  if (qEnvironmentVariableIsSet("BRAKMO_X11_REQUIRED")) FAIL() << text;
  GTEST_SKIP() << text;
}

void XSessionTest::TearDown() {
  // Null when the test was skipped or has already reset the terminal.
  if (!terminal) return;
  // A non-fatal check, so the picture and the clean-up still follow; its own failure makes
  // HasFailure true below.
  EXPECT_TRUE(terminal->Running()) << "the program ended early:\n"
                                   << terminal->Output().toStdString();
  if (HasFailure()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString dir = qEnvironmentVariable("BRAKMO_X11_SHOTS");
    if (dir.isEmpty()) dir = QDir::current().filePath(QStringLiteral("x11-shots"));
    QDir().mkpath(dir);
    QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                   QString::fromLatin1(info->name()) + QStringLiteral(".png");
    // Parameterised tests have a slash in their names, which would be taken for a directory:
    // "Suite.Name/0.png" becomes "Suite.Name_0.png".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString shot = QDir(dir).filePath(name);
    if (RunTool(kImport, {QStringLiteral("-window"), QStringLiteral("root"), shot}))
      std::cerr << "screen at the failure: " << shot.toStdString() << "\n";
    std::cerr << "program output:\n" << terminal->Output().toStdString() << "\n";
  }
  terminal.reset();
}

::testing::AssertionResult XSessionTest::StartTerminal(const std::string& settingsLines) {
  // Stored before Start, so after a failed start TearDown can still print the program's output.
  terminal = std::make_unique<TerminalUnderX>(settingsLines);
  QString why;
  if (terminal->Start(&why)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why.toStdString();
}

}  // namespace x11
