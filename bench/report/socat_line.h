// A socat null-modem cable for the runs against lrzsz: two pseudo-terminals
// in a folder, and lrzsz programs started on one end, as on a device's shell.
// Shared by the report's YMODEM run and the XMODEM and YMODEM benchmark.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>

// A socat null-modem cable: two pseudo-terminals, a and b, in a folder.
class SocatPair {
 public:
  explicit SocatPair(const QString& folder)
      : a(folder + QStringLiteral("/a")), b(folder + QStringLiteral("/b")) {
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,b115200,link=") + a,
                                          QStringLiteral("pty,raw,echo=0,b115200,link=") + b});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(QFileInfo::exists(a) && QFileInfo::exists(b)) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ok = QFileInfo::exists(a) && QFileInfo::exists(b);
  }
  ~SocatPair() {
    socat.terminate();
    if (!socat.waitForFinished(5000)) socat.kill();
    socat.waitForFinished(5000);
  }
  QString a, b;
  QProcess socat;
  bool ok = false;
};

// An lrzsz program with its standard input and output on a pseudo-terminal.
inline void StartOn(QProcess& process, const QString& program, const QStringList& args,
                    const QString& folder, const QString& line) {
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(line);
  process.setStandardOutputFile(line);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, args);
}
