// A serial line for transfer tests: a null-modem cable made by socat from two
// pseudo-terminals. The terminal's real port (TComPort, as COM5) opens one
// end; the far end (an lrzsz program, or the test itself) uses the other.
// Tick does for a running transfer what the poll tick does: what the port
// received goes to the session (what it does not take would go to the
// screen), the session ticks, and its waiting bytes go to the port in pieces
// of at most 64 bytes within the output queue's room.
//
// socat and the far-end programs are started here and ended by their process
// ids. Every wait is for a condition, with a deadline.
#pragma once

#include "port/ComPort.h"
#include "transfer/TransferSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace transfer_line {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(120);
constexpr DWORD kPieceSize = 64;

inline bool WaitFor(const std::function<bool()>& done, Clock::duration deadline = kDeadline) {
  const auto end = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::string ReadFileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

inline void WriteFileBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

// The names in a folder, hidden ones included, sorted.
inline QStringList Names(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A program at the far end of the line. Its standard input and output are
// pipes that Relay joins to the far end's pseudo-terminal, as a device's
// UART would carry them: lrzsz flushes its terminal when it ends, which on a
// pseudo-terminal would throw away its last bytes (an ACK) before socat read
// them; a pipe keeps them. Its standard error goes to a file.
class FarProgram {
 public:
  FarProgram(const QString& program, const QStringList& args, const QString& folder,
             const QString& errorFile)
      : errorFile(errorFile) {
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(folder);
    process.setStandardErrorFile(errorFile);
    process.start();
    started = process.waitForStarted(20000);
  }
  ~FarProgram() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  // Moves what the line brought to the program, and what it wrote to the line.
  void Relay(int line) {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(line, chunk, sizeof chunk)) > 0)
      if (process.state() == QProcess::Running) process.write(chunk, n);
    const QByteArray out = process.readAllStandardOutput();
    qsizetype done = 0;
    const auto end = Clock::now() + kDeadline;
    while (done < out.size() && Clock::now() < end) {
      const ssize_t put =
          ::write(line, out.constData() + done, static_cast<size_t>(out.size() - done));
      if (put > 0) done += put;
    }
  }
  // It has ended and all it wrote went to the line.
  bool Finished() const {
    return process.state() == QProcess::NotRunning && process.bytesAvailable() == 0;
  }
  int ExitCode() const {
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  // SIGTERM to its process id.
  void Terminate() { process.terminate(); }
  std::string Errors() const { return ReadFileBytes(errorFile); }

  QProcess process;
  QString errorFile;
  bool started = false;
};

// A program at the far end with its standard input and output on the far
// end's pseudo-terminal itself, as a user starts lrzsz on a device's shell:
// what it does to its terminal when it ends (a flush that throws away its
// last answer) happens to the line. The test must not read the line while it
// runs.
class OnLineProgram {
 public:
  OnLineProgram(const QString& program, const QStringList& args, const QString& folder,
                const std::string& line) {
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QString::fromStdString(line));
    process.setStandardOutputFile(QString::fromStdString(line));
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    started = process.waitForStarted(20000);
  }
  ~OnLineProgram() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  bool Finished() const { return process.state() == QProcess::NotRunning; }
  int ExitCode() const {
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QProcess process;
  bool started = false;
};

class TransferLine {
 public:
  TransferLine() {
    if (!dir.isValid()) return;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    socat.setProgram(QStringLiteral("socat"));
    socat.setArguments(
        {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    socat.start();
    if (!socat.waitForStarted(20000)) return;
    if (!WaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); },
                 std::chrono::seconds(20)))
      return;
    farPath = QFileInfo(b).canonicalFilePath().toStdString();
    // Held open for the whole test, so that the far end's programs coming
    // and going never hang the line up.
    far = ::open(farPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const std::string map = "COM5=" + QFileInfo(a).canonicalFilePath().toStdString() + '\0';
    SetCommPortMapA(map.c_str());
    port.SetPortName("COM5");
    port.SetBaudName("115200");
    port.SetCtsFlow(0);
    ready = far >= 0 && port.Open() >= 0;
  }
  ~TransferLine() {
    port.Close();
    SetCommPortMapA(nullptr);
    if (far >= 0) ::close(far);
    if (socat.state() != QProcess::NotRunning) {
      socat.terminate();
      if (!socat.waitForFinished(10000)) {
        socat.kill();
        socat.waitForFinished(10000);
      }
    }
  }
  TransferLine(const TransferLine&) = delete;
  TransferLine& operator=(const TransferLine&) = delete;

  // One tick; true when a byte moved either way.
  bool Tick(TTransferSession& session) {
    bool moved = false;
    const DWORD queued = port.InQueue();
    if (queued > 0) {
      received.resize(queued);
      for (DWORD i = 0; i < queued; ++i) received[i] = port.ReadByte();
      const DWORD taken = session.Receive(received.data(), queued);
      screen.append(reinterpret_cast<const char*>(received.data()) + taken, queued - taken);
      moved = true;
    }
    session.Tick();
    DWORD room = port.OutQueueFree();
    const BYTE* bytes = nullptr;
    DWORD waiting = session.Waiting(&bytes);
    while (waiting > 0 && room > 0) {
      const DWORD piece = std::min({waiting, room, kPieceSize});
      const DWORD written = std::min(port.Write(piece, bytes), piece);
      session.Taken(written);
      moved = moved || written > 0;
      room -= written;
      if (written < piece) break;
      waiting = session.Waiting(&bytes);
    }
    return moved;
  }

  // Ticks until done() or the deadline; idle() runs after a tick that moved
  // nothing (by default a millisecond's wait).
  bool RunUntil(TTransferSession& session, const std::function<bool()>& done,
                const std::function<void()>& idle = {}, Clock::duration deadline = kDeadline) {
    const auto end = Clock::now() + deadline;
    while (!done()) {
      if (Clock::now() >= end) return false;
      const bool moved = Tick(session);
      QCoreApplication::processEvents();
      if (farProgram != nullptr) farProgram->Relay(far);
      if (moved) continue;
      if (idle) {
        idle();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  }

  // Waits until nothing has crossed the line for a moment and throws away
  // what did, both ways: what one transfer left on the line (the CANs of a
  // cancel) must not reach the next.
  void Drain() {
    auto quietSince = Clock::now();
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() - quietSince < std::chrono::milliseconds(300) && Clock::now() < end) {
      bool moved = false;
      for (DWORD n = port.InQueue(); n > 0; n = port.InQueue()) {
        for (DWORD i = 0; i < n; ++i) port.ReadByte();
        moved = true;
      }
      const std::size_t before = farReceived.size();
      FarRead();
      moved = moved || farReceived.size() != before;
      if (moved) quietSince = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    farReceived.clear();
    screen.clear();
  }

  // The test as the far end: bytes to the terminal, and what reached the far
  // end so far.
  void FarWrite(const std::string& bytes) {
    std::size_t done = 0;
    const auto end = Clock::now() + kDeadline;
    while (done < bytes.size() && Clock::now() < end) {
      const ssize_t n = ::write(far, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    ASSERT_EQ(done, bytes.size());
  }
  void FarRead() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(far, chunk, sizeof chunk)) > 0)
      farReceived.append(chunk, static_cast<std::size_t>(n));
  }
  // Ticks the session until the far end has count bytes more than it took
  // so far, and takes them ("" when they did not come).
  std::string FarExpect(TTransferSession& session, std::size_t count,
                        const std::function<void()>& idle = {}) {
    const bool came = RunUntil(
        session,
        [&] {
          FarRead();
          return farReceived.size() >= count;
        },
        idle);
    if (!came) return std::string();
    std::string taken = farReceived.substr(0, count);
    farReceived.erase(0, count);
    return taken;
  }

  QTemporaryDir dir;
  QProcess socat;
  TComPort port;
  std::string farPath;
  int far = -1;
  bool ready = false;
  FarProgram* farProgram = nullptr;  // relayed by RunUntil while set
  std::vector<BYTE> received;
  std::string screen;       // what the session did not take
  std::string farReceived;  // what reached the far end and the test did not take yet
};

}  // namespace transfer_line
