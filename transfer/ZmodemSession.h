// ZMODEM through the lrzsz programs, found on PATH when the transfer starts:
// `sz` sends, `rz` receives, as a child process whose standard input gets
// what the port receives and whose standard output goes to the port through
// the session's waiting bytes. Nothing waits on the child: its output is read
// when the tick comes, and no more is read while the port has not taken
// what waits (sz is told a window in step with the line, so that it does not
// run ahead of the port and time out).
//
// rz runs in restricted mode (no absolute paths, no parent folders, no
// subfolders, no hidden files) in a staging folder of its own inside the
// target folder, and never sees a name from the device: each file's header is
// held on its way (TZmodemFileFilter) and its name checked as a YMODEM file's
// is (ArrivalRefusal: the last part of the path; empty, ".", "..", control
// bytes, too long for the folder, or a size beyond its free room refused).
// rz gets the file under a plain name of the session's instead; a refused
// one stops the transfer at once, the abort going to the sender. When rz has
// ended well, each file it wrote is given its name in the target folder as
// any arriving file is (never replacing: " (1)"), and the staging folder
// goes. A failed or cancelled receive leaves nothing behind. What arrives
// while the child is still starting (the rest of the block that held the
// sender's start) waits for it.
//
// A child that fails after the far end sent the abort (five CAN in a row,
// which data never holds: CAN is ZMODEM's escape) was cancelled by the
// device. Cancel sends the ZMODEM abort (ZPAD, eight CAN, ten backspaces) and then
// ends the child by its process id: SIGTERM, and SIGKILL when it is still
// there two seconds later. A session destroyed while its child runs sends
// SIGKILL and leaves the child to be reaped when the event loop hears of its
// end: nobody waits for it.
#pragma once

#include "transfer/TransferSession.h"
#include "transfer/ZmodemFileFilter.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TZmodemSession : public TTransferSession {
 public:
  // Sends the files with sz; lineBytesPerSecond (the port's rate / 10, 0 for
  // unknown) sets how far sz may run ahead of the line.
  TZmodemSession(std::vector<std::string> paths, DWORD lineBytesPerSecond);
  // Receives with rz into folder.
  TZmodemSession(std::string folder, DWORD lineBytesPerSecond);
  ~TZmodemSession() override;

  // The program's path when it is on PATH, else empty.
  static QString Program(const char* name);
  // Whether sz and rz are both there.
  static bool Available();

 protected:
  DWORD OnReceive(const BYTE* bytes, DWORD count) override;
  void OnTick() override;
  void OnStop(const QString& reason, bool tellFarEnd) override;
  bool Busy() const override;

 private:
  void Start(const char* program, const QStringList& arguments, const QString& folder);
  // Bytes for the child's standard input; kept while it is still starting.
  void ToChild(const BYTE* bytes, std::size_t count);
  void ReadOutput();
  // SIGTERM now, SIGKILL from the tick two seconds later.
  void EndChild();
  void Conclude();
  // A file the sender offers: the name rz writes it under, or empty when it
  // is refused (the transfer has then stopped).
  std::string Admit(const TZmodemFileFilter::TOffer& offer);
  // Gives the files rz wrote their names in the target folder.
  void KeepStaged();
  QString ChildFailure() const;

  // A file rz was told to write: its name in the staging folder and the
  // name it is kept under.
  struct TStaged {
    std::string staged;
    std::string name;
  };

  std::vector<std::string> FPaths;  // sending
  std::string FFolder;              // receiving
  std::uint64_t FTotalSize = 0;     // of the files sent
  std::uint64_t FLineBytes = 0;     // bytes carried between port and child
  std::unique_ptr<QTemporaryDir> FStaging;
  std::unique_ptr<QProcess> FChild = std::make_unique<QProcess>();
  // The receiver of the child's signals: they go with the session, not with
  // a child it lets go.
  QObject FSignals;
  TZmodemFileFilter FFilter{
      [this](const TZmodemFileFilter::TOffer& offer) { return Admit(offer); }};
  std::vector<TStaged> FStaged;
  std::vector<BYTE> FToChild;  // filtered bytes, and those waiting for the child to run
  bool FStarted = false;
  bool FConcluded = false;  // the child has ended and its output is read
  DWORD FKillAt = 0;        // after a cancel: when SIGKILL follows SIGTERM
  bool FKillPending = false;
  QByteArray FErrorTail;        // the end of what the child wrote to its standard error
  int FCans = 0;                // CAN in a row from the far end
  bool FFarEndAborted = false;  // it sent the abort
};
