/*
 * Holds both ends of the terminal's child process. TerminalChildMain shows the real window, opens
 * the capture and then obeys one-letter commands from standard input inside Qt's event loop, while
 * TimedApplication measures how long that loop is held up. On the report's side TerminalFolder
 * owns the files and TerminalChild the process and its two pipes. The first line to read is
 * "ready" or a failure text; replies to commands come after it.
 */
#include "terminal_child.h"

#include "app/MainDlg.h"
#include "win32/ui_host.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Times every event the window's thread handles at the outermost level, and
// the ticks among them (the timer events of Timer1 and NextTick).
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  // Events sent while another is being handled come back through here. Only the outermost is
  // timed, so its figure includes the nested ones and no time is counted twice.
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) return QApplication::notify(receiver, event);
    ++depth_;
    const Clock::time_point start = Clock::now();
    const bool result = QApplication::notify(receiver, event);
    const long long us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    --depth_;
    longestEventUs = std::max(longestEventUs, us);
    if (event->type() == QEvent::Timer && (receiver == tick1 || receiver == tick2))
      longestTickUs = std::max(longestTickUs, us);
    return result;
  }

  // Set once the form exists; while they are null no timer event counts as a tick.
  const QObject* tick1 = nullptr;
  const QObject* tick2 = nullptr;
  long long longestTickUs = 0, longestEventUs = 0;

 private:
  int depth_ = 0;
};

void Say(const std::string& text) {
  // Written straight to the descriptor, with no stdio buffer in which a reply could wait.
  const std::string line = text + "\n";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

int TerminalChildMain(int argc, char** argv) {
  // The arguments are the program, "--terminal", the folder and the capture file, which makes
  // four; a fifth is the X display.
  if (argc < 4) return 2;
  if (argc > 4) {
    // The platform must be in the environment before the application object is made, as Qt chooses
    // its plugin there.
    setenv("DISPLAY", argv[4], 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  TimedApplication app(argc, argv);
  win32::UseDesktopHost();
  // The folder becomes current before the form is made, because vellix.ini lies in it.
  QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
  TMainForm form;
  MainForm = &form;
  app.tick1 = &form.Timer1;
  app.tick2 = &form.NextTick;
  form.show();
  // The window has no handle until it is created natively, and events must be processed for it to
  // become exposed.
  while (!form.windowHandle() || !form.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  form.FSession.OpenCaptureFile(argv[3]);
  if (!form.FPort->IsOpen() || form.FCaptureFile == INVALID_HANDLE_VALUE) {
    Say("failed: port or capture file did not open");
    return 1;
  }

  // Commands arrive as events of the window's own thread, so they are handled between ticks and
  // wait while a long one runs.
  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
    char command = 0;
    // An end of file counts as 'q', so the child also ends when the report has gone without
    // asking.
    if (read(STDIN_FILENO, &command, 1) != 1) command = 'q';
    switch (command) {
      case 'k': {  // a typed k, through the window's key handling
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        // sendEvent returns after the key was handled, so the time printed next lies behind the
        // handling.
        QCoreApplication::sendEvent(form.ClientArea, &press);
        // When the key was handled (written to the port), on the clock the
        // report's is: a report starved of time by the machine would
        // otherwise see the key late.
        Say("k " + std::to_string(Clock::now().time_since_epoch().count()));
        QCoreApplication::sendEvent(form.ClientArea, &release);
        break;
      }
      case 's':
        Say(std::to_string(app.longestTickUs) + " " + std::to_string(app.longestEventUs));
        // The event that carries this command is timed after the reset, so it belongs to the next
        // span.
        app.longestTickUs = app.longestEventUs = 0;
        break;
      case 'w':
        Say(std::to_string(form.winId()) + (form.isActiveWindow() ? " 1" : " 0"));
        break;
      default:
        // Switched off first, as a closed pipe stays readable and would activate the notifier
        // again.
        commands.setEnabled(false);
        form.FormClose(&form);
        QCoreApplication::quit();
        break;
    }
  });
  Say("ready");
  app.exec();
  // Cleared before form leaves its scope, so the global does not outlive the window.
  MainForm = nullptr;
  return 0;
}

TerminalFolder::TerminalFolder() {
  char folderTemplate[] = "/tmp/brakmo-report-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return;
  path = folderTemplate;
  capture = path + "/capture.bin";
}

TerminalFolder::~TerminalFolder() {
  if (path.empty()) return;
  // The three known files go first, since rmdir fails on a folder that still holds something.
  std::remove(capture.c_str());
  std::remove((path + "/vellix.ini").c_str());
  std::remove((path + "/terminal.log").c_str());
  rmdir(path.c_str());
}

void TerminalFolder::MapCom2(const std::string& port) const {
  std::ofstream settings(path + "/vellix.ini");
  settings << "[SETTINGS]\nCTSCTRL=0\n[PORTS]\nCOM2=" << port << "\n";
}

std::string TerminalFolder::Log() const {
  // Each line brings its own break, "a" and "b" giving "\n  a\n  b", so the text can be appended
  // to an error message. A missing log gives an empty string.
  std::ifstream log(path + "/terminal.log");
  std::string text, line;
  while (std::getline(log, line)) text += "\n  " + line;
  return text;
}

TerminalChild::TerminalChild(const std::string& self, const std::string& folder,
                             const std::string& capture, const std::string& display) {
  int in[2], out[2];
  // Close-on-exec keeps the pipe's original ends out of the child; the copies made by dup2 stay
  // open. Otherwise the child would hold the writing end of its own input and never see it close.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string log = folder + "/terminal.log";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Without a display the list ends at its fifth entry, so the child counts four arguments and
  // runs offscreen.
  const char* args[] = {self.c_str(),
                        "--terminal",
                        folder.c_str(),
                        capture.c_str(),
                        display.empty() ? nullptr : display.c_str(),
                        nullptr};
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, const_cast<char**>(args), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here, so that reading from it reports an end of file once it has
  // gone.
  close(in[0]);
  close(out[1]);
  toChild = in[1];
  fromChild = out[0];
}

TerminalChild::~TerminalChild() {
  if (pid > 0) {
    Send('q');
    // A successful wait sets pid to -1; only a child that is still running is killed and then
    // collected.
    if (!WaitForExit(std::chrono::seconds(10))) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  if (toChild >= 0) close(toChild);
  if (fromChild >= 0) close(fromChild);
}

void TerminalChild::Send(char command) {
  (void)!write(toChild, &command, 1);
}

std::string TerminalChild::Line(Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Earlier reads may have brought more than one line. From "ready\n12 3" the first call returns
    // "ready" and "12 3" stays for the next.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Less than a millisecond left is rounded to zero and ends the wait.
    if (left.count() <= 0) return "";
    pollfd p{fromChild, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fromChild, buffer, sizeof buffer);
    // An end of file also gives "", so the caller cannot tell it from a time-out.
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool TerminalChild::WaitForExit(Clock::duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Collecting the child frees its process id, so pid must be dropped at once or a later kill
    // could hit a stranger.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
