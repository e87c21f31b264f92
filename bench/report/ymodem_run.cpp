/*
 * Times the same random file going to rb twice, first from sb and then from TXYModemSend on a
 * TComPort, and compares each received copy with the source. Each run has its own socat pair and
 * receiving folder, and an error in the first run skips the second. In the second, RunYmodemSend
 * itself calls Tick over and over until rb ends or the time limit passes.
 */
#include "ymodem_run.h"
#include "socat_line.h"

#include "port/ComPort.h"
#include "transfer/XYModemSend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::minutes(15);
constexpr DWORD kPieceSize = 64;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void End(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished(5000);
}

bool Identical(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  // A received file that is missing counts as different.
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  return fa.readAll() == fb.readAll();
}

// What the poll tick does for a transfer: received bytes to the session,
// its tick, its waiting bytes to the port in pieces within the queue's room.
bool Tick(TComPort& port, TTransferSession& session, std::vector<BYTE>& buffer) {
  bool moved = false;
  if (const DWORD queued = port.InQueue(); queued > 0) {
    buffer.resize(queued);
    for (DWORD i = 0; i < queued; ++i) buffer[i] = port.ReadByte();
    session.Receive(buffer.data(), queued);
    moved = true;
  }
  session.Tick();
  DWORD room = port.OutQueueFree();
  const BYTE* bytes = nullptr;
  for (DWORD waiting = session.Waiting(&bytes); waiting > 0 && room > 0;
       waiting = session.Waiting(&bytes)) {
    // With 1029 bytes waiting and room for 100, the pieces are 64 and then 36; room is then 0 and
    // the rest waits for a later tick.
    const DWORD piece = std::min({waiting, room, kPieceSize});
    // The cap keeps written within piece, and so within room, whose unsigned subtraction below
    // must not wrap.
    const DWORD written = std::min(port.Write(piece, bytes), piece);
    session.Taken(written);
    moved = moved || written > 0;
    room -= written;
    // Taken was told only what the port accepted, so the remainder stays with the session for the
    // next call.
    if (written < piece) break;
  }
  return moved;
}

}  // namespace

YmodemFigures RunYmodemSend(std::size_t bytes) {
  YmodemFigures figures;
  QTemporaryDir dir;
  if (!dir.isValid()) {
    figures.error = "no temporary folder";
    return figures;
  }
  const QString file = dir.filePath(QStringLiteral("send.bin"));
  {
    std::vector<char> data(bytes);
    // The fixed seed gives the same bytes on every run, so timings compare like with like.
    std::mt19937_64 random(20260102);
    for (char& c : data) c = static_cast<char>(random());
    // f closes at the end of this block, which writes out its buffered bytes before a sender opens
    // the file.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(data.data(), static_cast<qint64>(data.size())) !=
                                             static_cast<qint64>(data.size())) {
      figures.error = "cannot write the file to send";
      return figures;
    }
  }

  // lrzsz on both ends.
  {
    QTemporaryDir lines, into;
    SocatPair pair(lines.path());
    if (!pair.ok) {
      figures.error = "socat did not start (is it installed?)";
      return figures;
    }
    QProcess rb, sb;
    const Clock::time_point start = Clock::now();
    StartOn(rb, QStringLiteral("rb"), {QStringLiteral("-b")}, into.path(), pair.b);
    StartOn(sb, QStringLiteral("sb"), {QStringLiteral("-b"), file}, dir.path(), pair.a);
    const bool ended = rb.waitForFinished(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kTimeout).count()));
    figures.sbSeconds = Seconds(Clock::now() - start);
    figures.sbIdentical = ended && Identical(file, into.filePath(QStringLiteral("send.bin")));
    if (!ended) figures.error = "sb to rb did not end (is lrzsz installed?)";
    // The end of rb settles the run, so sb may still be alive here.
    End(sb);
    End(rb);
  }
  if (!figures.error.empty()) return figures;

  // The terminal's sender on its port.
  {
    QTemporaryDir lines, into;
    SocatPair pair(lines.path());
    if (!pair.ok) {
      figures.error = "socat did not start";
      return figures;
    }
    // The list ends in two NULs, one appended here and one from c_str(); the name is the real
    // device behind any symbolic link.
    const std::string map =
        "COM5=" + QFileInfo(pair.a).canonicalFilePath().toStdString() + std::string(1, '\0');
    SetCommPortMapA(map.c_str());
    TComPort port;
    port.SetPortName("COM5");
    port.SetBaudName("115200");
    port.SetCtsFlow(0);
    if (port.Open() < 0) {
      figures.error = "the port did not open";
      SetCommPortMapA(nullptr);
      return figures;
    }
    QProcess rb;
    const Clock::time_point start = Clock::now();
    StartOn(rb, QStringLiteral("rb"), {QStringLiteral("-b")}, into.path(), pair.b);
    TXYModemSend session(TXYModemProtocol::xmYmodem, {QFile::encodeName(file).toStdString()},
                         false);
    std::vector<BYTE> buffer;
    // Until rb has the file and has ended: the run's measure, as for sb.
    while (rb.state() != QProcess::NotRunning && Clock::now() - start < kTimeout) {
      if (!Tick(port, session, buffer)) {
        // QProcess notices that rb has ended while Qt handles events, so the loop condition
        // depends on this call.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    figures.terminalSeconds = Seconds(Clock::now() - start);
    figures.terminalIdentical = Identical(file, into.filePath(QStringLiteral("send.bin")));
    // Must come before End, after which a killed rb would look like one that finished.
    if (rb.state() != QProcess::NotRunning) figures.error = "the terminal's send did not end";
    End(rb);
    port.Close();
    SetCommPortMapA(nullptr);
  }
  return figures;
}
