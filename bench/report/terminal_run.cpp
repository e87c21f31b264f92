#include "terminal_run.h"

#include "app/MainDlg.h"
#include "win32/ui_host.h"
#include "process_stats.h"
#include "pty_feed.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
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

  const QObject* tick1 = nullptr;
  const QObject* tick2 = nullptr;
  long long longestTickUs = 0, longestEventUs = 0;

 private:
  int depth_ = 0;
};

void Say(const char* text) {
  const std::string line = std::string(text) + "\n";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

int TerminalChildMain(int argc, char** argv) {
  if (argc < 4) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TimedApplication app(argc, argv);
  win32::UseDesktopHost();
  QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
  TMainForm form;
  MainForm = &form;
  app.tick1 = &form.Timer1;
  app.tick2 = &form.NextTick;
  form.show();
  while (!form.windowHandle() || !form.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  form.FSession.OpenCaptureFile(argv[3]);
  if (!form.FPort->IsOpen() || form.FCaptureFile == INVALID_HANDLE_VALUE) {
    Say("failed: port or capture file did not open");
    return 1;
  }

  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
    char command = 0;
    if (read(STDIN_FILENO, &command, 1) != 1) command = 'q';
    switch (command) {
      case 'k': {  // a typed k, through the window's key handling
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
        QCoreApplication::sendEvent(form.ClientArea, &press);
        // When the key was handled (written to the port), on the clock the
        // report's is: a report starved of time by the machine would
        // otherwise see the key late.
        Say(("k " + std::to_string(Clock::now().time_since_epoch().count())).c_str());
        QCoreApplication::sendEvent(form.ClientArea, &release);
        break;
      }
      case 's': {
        const std::string line =
            std::to_string(app.longestTickUs) + " " + std::to_string(app.longestEventUs);
        Say(line.c_str());
        app.longestTickUs = app.longestEventUs = 0;
        break;
      }
      default:
        commands.setEnabled(false);
        form.FormClose(&form);
        QCoreApplication::quit();
        break;
    }
  });
  Say("ready");
  app.exec();
  MainForm = nullptr;
  return 0;
}

namespace {

// The child process and the pipes to it.
class Child {
 public:
  Child(const std::string& self, const std::string& folder, const std::string& capture) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string log = folder + "/terminal.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* args[] = {self.c_str(), "--terminal", folder.c_str(), capture.c_str(), nullptr};
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, const_cast<char**>(args), environ) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
  }
  ~Child() {
    if (pid > 0) {
      Send('q');
      if (!WaitForExit(std::chrono::seconds(10))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (toChild >= 0) close(toChild);
    if (fromChild >= 0) close(fromChild);
  }

  void Send(char command) { (void)!write(toChild, &command, 1); }

  // The next line the child prints, "" after the time-out.
  std::string Line(Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fromChild, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(fromChild, buffer, sizeof buffer);
      if (n <= 0) return "";
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  bool WaitForExit(Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  pid_t pid = -1;
  int toChild = -1, fromChild = -1;

 private:
  std::string pending_;
};

// The longest tick and event since the last ask, in ms.
bool AskLongest(Child& child, double* tickMs, double* eventMs) {
  child.Send('s');
  long long tick = 0, event = 0;
  if (std::sscanf(child.Line(std::chrono::seconds(10)).c_str(), "%lld %lld", &tick, &event) != 2)
    return false;
  *tickMs = std::max(*tickMs, tick / 1000.0);
  *eventMs = std::max(*eventMs, event / 1000.0);
  return true;
}

}  // namespace

TerminalFigures RunTerminal(const std::string& self, const std::vector<std::uint8_t>& feed,
                            std::size_t floodBytes, int idleSeconds,
                            const std::function<std::string(const std::string&)>& portFor) {
  TerminalFigures figures;
  DevicePty device;
  char folderTemplate[] = "/tmp/brakmo-report-XXXXXX";
  if (!device.ok() || mkdtemp(folderTemplate) == nullptr) {
    figures.error = "no pseudo-terminal or temporary folder";
    return figures;
  }
  const std::string folder = folderTemplate;
  const std::string capture = folder + "/capture.bin";
  const std::string port = portFor ? portFor(device.slave) : device.slave;
  if (port.empty()) {
    figures.error = "no bridge in front of the pseudo-terminal";
    rmdir(folder.c_str());
    return figures;
  }
  {
    std::ofstream settings(folder + "/vellix.ini");
    settings << "[SETTINGS]\nCTSCTRL=0\n[PORTS]\nCOM2=" << port << "\n";
  }
  auto cleanUp = [&] {
    std::remove(capture.c_str());
    std::remove((folder + "/vellix.ini").c_str());
    std::remove((folder + "/terminal.log").c_str());
    rmdir(folder.c_str());
  };

  {
    Child child(self, folder, capture);
    const std::string hello = child.Line(std::chrono::seconds(60));
    if (child.pid <= 0 || hello != "ready") {
      figures.error = "the terminal did not start: " + hello;
      std::ifstream log(folder + "/terminal.log");
      std::string line;
      while (std::getline(log, line)) figures.error += "\n  " + line;
      cleanUp();
      return figures;
    }
    const int captureFd = open(capture.c_str(), O_RDONLY | O_CLOEXEC);

    // Idle, once start-up has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double idleCpu0 = CpuSeconds(child.pid);
    const long switches0 = ContextSwitches(child.pid);
    const Clock::time_point idle0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idleTime = Seconds(Clock::now() - idle0);
    figures.idlePercent = 100.0 * (CpuSeconds(child.pid) - idleCpu0) / idleTime;
    const long switches = ContextSwitches(child.pid);
    if (switches0 >= 0 && switches >= switches0)
      figures.idleWakeups = static_cast<double>(switches - switches0) / idleTime;
    double unused = 0;
    AskLongest(child, &unused, &unused);  // start-up is no tick of interest

    // The feed, as fast as the terminal takes it.
    const long long feedSize = static_cast<long long>(feed.size());
    FeedHooks hooks;
    hooks.done = [&] { return FileSize(captureFd) >= feedSize; };
    const double cpu0 = CpuSeconds(child.pid);
    const std::map<pid_t, ThreadReads> reads0 = ReadsByThread(child.pid);
    Clock::time_point started, finished;
    if (!Feed(device.master, feed, feed.size(), {}, hooks, std::chrono::seconds(120), &started,
              &finished)) {
      figures.error = "the capture did not complete";
      close(captureFd);
      cleanUp();
      return figures;
    }
    figures.cpuSeconds = CpuSeconds(child.pid) - cpu0;
    figures.wallSeconds = Seconds(finished - started);
    // The reader thread is the one that read the feed.
    ThreadReads reader;
    for (const auto& [tid, now] : ReadsByThread(child.pid)) {
      const auto before = reads0.find(tid);
      if (before == reads0.end()) continue;
      const ThreadReads delta{now.calls - before->second.calls, now.bytes - before->second.bytes};
      if (delta.bytes > reader.bytes) reader = delta;
    }
    figures.bytesPerReadCall =
        reader.calls > 0 ? static_cast<double>(reader.bytes) / reader.calls : 0;
    figures.identical = HoldsFeed(capture, feed, feed.size());
    AskLongest(child, &figures.longestTickMs, &figures.longestEventMs);

    // The flood: keys typed one after another while it runs, resident memory
    // watched. A key counts once the window handled it and its byte reached
    // the device; the next follows after a random pause, so that keys come at
    // every point of a tick.
    const long long total = feedSize + static_cast<long long>(floodBytes);
    Clock::time_point keySent{};
    Clock::time_point keyHandled{};
    bool keyOut = false, keyReached = false;
    Clock::time_point nextKey = Clock::now();
    std::string childSaid;
    std::minstd_rand pause(7);
    long rssAtFifth = -1;
    auto keyDone = [&] {
      if (!keyOut || !keyReached || keyHandled == Clock::time_point{}) return;
      figures.keyLatencyMs.push_back(
          std::chrono::duration<double, std::milli>(keyHandled - keySent).count());
      keyOut = false;
      nextKey = Clock::now() + std::chrono::milliseconds(10 + pause() % 70);
    };
    hooks.onRound = [&](Clock::time_point now) {
      if (!keyOut && now >= nextKey) {
        keySent = Clock::now();
        child.Send('k');
        keyOut = true;
        keyReached = false;
        keyHandled = {};
      }
      if (rssAtFifth < 0 &&
          FileSize(captureFd) >= feedSize + static_cast<long long>(floodBytes / 5))
        rssAtFifth = StatusKiB(child.pid, "VmRSS");
    };
    hooks.onOutput = [&](int fd, const char* bytes, std::size_t n) {
      if (fd == device.master) {
        keyReached = keyReached || std::memchr(bytes, 'k', n) != nullptr;
      } else {
        childSaid.append(bytes, n);
        for (std::size_t end; (end = childSaid.find('\n')) != std::string::npos;) {
          long long ticks = 0;
          if (std::sscanf(childSaid.c_str(), "k %lld", &ticks) == 1)
            keyHandled = Clock::time_point(Clock::duration(ticks));
          childSaid.erase(0, end + 1);
        }
      }
      keyDone();
    };
    hooks.done = [&] { return FileSize(captureFd) >= total; };
    if (!Feed(device.master, feed, floodBytes, {child.fromChild}, hooks, std::chrono::seconds(300),
              &started, &finished)) {
      figures.error = "the flood's capture did not complete";
    }
    const long rssAtEnd = StatusKiB(child.pid, "VmRSS");
    figures.rssGrowthKiB = rssAtFifth >= 0 ? rssAtEnd - rssAtFifth : 0;
    figures.peakRssKiB = StatusKiB(child.pid, "VmHWM");
    AskLongest(child, &figures.longestTickMs, &figures.longestEventMs);
    close(captureFd);

    const std::vector<std::uint8_t> got = ReadWholeFile(capture);
    figures.floodIdentical = got.size() == static_cast<std::size_t>(total);
    for (std::size_t at = 0; figures.floodIdentical && at < got.size(); at += feed.size()) {
      const std::size_t n = std::min(feed.size(), got.size() - at);
      figures.floodIdentical = std::equal(feed.begin(), feed.begin() + n, got.begin() + at);
    }
  }
  cleanUp();
  return figures;
}
