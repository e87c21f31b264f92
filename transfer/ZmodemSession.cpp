// ZMODEM: sz or rz as a child process, pumped by the tick.
#include "transfer/ZmodemSession.h"

#include "transfer/ArrivingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// How much of the child's output waits for the port at most; the rest stays
// in the pipe, where it holds the child up.
constexpr DWORD kOutputLimit = 16 * 1024;

// sz may run this many seconds of the line ahead of what the receiver has
// acknowledged, within these bounds.
constexpr DWORD kWindowSeconds = 4;
constexpr DWORD kMinWindow = 1024;
constexpr DWORD kMaxWindow = 64 * 1024;
constexpr DWORD kDefaultLineBytes = 11520;  // 115200 baud

constexpr DWORD kKillAfterMs = 2000;

// How much of the child's standard error is kept for the reason of a failure.
constexpr int kErrorTail = 1024;

// ZMODEM's abort: eight CAN end the session at any point, the backspaces
// clear what a shell at the other end may have taken of them. A ZPAD goes
// first: lrzsz's sz, given a second ZRINIT after its ZFILE, skips all up to
// the next ZPAD, and would take the CANs for noise.
constexpr BYTE kCan = 0x18;
constexpr BYTE kAbort[] = {'*',  kCan, kCan, kCan, kCan, kCan, kCan, kCan, kCan, 0x08,
                           0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};

// CAN in a row that only an abort holds.
constexpr int kAbortCans = 5;

DWORD Window(DWORD lineBytesPerSecond) {
  const DWORD rate = lineBytesPerSecond != 0 ? lineBytesPerSecond : kDefaultLineBytes;
  return std::clamp<DWORD>(rate * kWindowSeconds, kMinWindow, kMaxWindow);
}

// A child still there when its session goes: SIGKILL by its process id, and
// the object deleted once the event loop hears that it ended (which reaps
// it); nothing waits for that here.
void LetGo(std::unique_ptr<QProcess> child) {
  if (child->state() == QProcess::NotRunning) return;
  child->kill();
  QProcess* orphan = child.release();
  QObject::connect(orphan, &QProcess::stateChanged, orphan, [orphan](QProcess::ProcessState now) {
    if (now == QProcess::NotRunning) orphan->deleteLater();
  });
}

}  // namespace

QString TZmodemSession::Program(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

bool TZmodemSession::Available() {
  return !Program("sz").isEmpty() && !Program("rz").isEmpty();
}

TZmodemSession::TZmodemSession(std::vector<std::string> paths, DWORD lineBytesPerSecond)
    : TTransferSession("ZMODEM", TTransferDirection::tdSend), FPaths(std::move(paths)) {
  SetAbort(std::vector<BYTE>(std::begin(kAbort), std::end(kAbort)), false);
  QStringList arguments{QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-w"),
                        QString::number(Window(lineBytesPerSecond)), QStringLiteral("--")};
  for (const std::string& path : FPaths) {
    const QString name = QString::fromLocal8Bit(path.c_str());
    arguments << name;
    FTotalSize += static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(name).size(), 0));
  }
  const QString shown = FPaths.size() == 1 ? QFileInfo(arguments.last()).fileName() : QString();
  BeginFile(shown, FTotalSize, true);
  Start("sz", arguments, QString());
}

TZmodemSession::TZmodemSession(std::string folder, DWORD lineBytesPerSecond)
    : TTransferSession("ZMODEM", TTransferDirection::tdReceive), FFolder(std::move(folder)) {
  SetAbort(std::vector<BYTE>(std::begin(kAbort), std::end(kAbort)), false);
  (void)lineBytesPerSecond;  // the sender sets the pace of a receive
  BeginFile(QString(), 0, false);
  const QString target = QString::fromLocal8Bit(FFolder.c_str());
  FStaging = std::make_unique<QTemporaryDir>(
      QDir(target).filePath(QStringLiteral(".brakmo-zmodem-XXXXXX")));
  if (!FStaging->isValid()) {
    FStaging.reset();
    Fail(QStringLiteral("cannot create a file in the folder"), true);
    return;
  }
  // Restricted twice over: no paths outside the staging folder, no
  // subfolders, no hidden files; an existing file is never touched.
  Start("rz", {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-R")}, FStaging->path());
}

TZmodemSession::~TZmodemSession() {
  LetGo(std::move(FChild));
}

void TZmodemSession::Start(const char* program, const QStringList& arguments,
                           const QString& folder) {
  const QString path = Program(program);
  if (path.isEmpty()) {
    FStaging.reset();
    Fail(QStringLiteral("ZMODEM needs lrzsz"), true);
    return;
  }
  FChild->setProgram(path);
  FChild->setArguments(arguments);
  if (!folder.isEmpty()) FChild->setWorkingDirectory(folder);
  FChild->setProcessChannelMode(QProcess::SeparateChannels);
  // Its output goes out as it comes, and its end is noticed, without waiting
  // for the poll tick.
  QObject::connect(FChild.get(), &QProcess::readyReadStandardOutput, &FSignals, [this] { Wake(); });
  QObject::connect(FChild.get(), &QProcess::stateChanged, &FSignals, [this] { Wake(); });
  FChild->start(QIODevice::ReadWrite);
  FStarted = true;
}

bool TZmodemSession::Busy() const {
  return FStarted && !FConcluded;
}

DWORD TZmodemSession::OnReceive(const BYTE* bytes, DWORD count) {
  // After the child has gone, what still comes belongs to the transfer that
  // ended, not to the screen.
  for (DWORD i = 0; i < count; ++i) {
    FCans = bytes[i] == kCan ? FCans + 1 : 0;
    if (FCans >= kAbortCans) FFarEndAborted = true;
  }
  if (!FStarted || FChild->state() == QProcess::NotRunning) return count;
  if (Direction() == TTransferDirection::tdSend) {
    ToChild(bytes, count);
    return count;
  }
  // A sender's file headers reach rz with the names decided here.
  std::vector<BYTE> filtered;
  FFilter.Feed(bytes, count, &filtered);
  ToChild(filtered.data(), filtered.size());
  if (!Ended()) {
    FLineBytes += count;
    SetBytes(FLineBytes);
  }
  return count;
}

void TZmodemSession::ToChild(const BYTE* bytes, std::size_t count) {
  FToChild.insert(FToChild.end(), bytes, bytes + count);
  if (FToChild.empty() || FChild->state() != QProcess::Running) return;
  FChild->write(reinterpret_cast<const char*>(FToChild.data()),
                static_cast<qint64>(FToChild.size()));
  FToChild.clear();
}

std::string TZmodemSession::Admit(const TZmodemFileFilter::TOffer& offer) {
  std::string name;
  const std::string refusal = ArrivalRefusal(FFolder, offer.name.data(), offer.name.size(),
                                             offer.size, offer.sizeKnown, &name);
  if (!refusal.empty()) {
    BeginFile(QString::fromLocal8Bit(ShownName(offer.name.data(), offer.name.size()).c_str()),
              offer.size, offer.sizeKnown);
    OnStop(QString::fromStdString(refusal), true);
    return std::string();
  }
  // rz writes each file under a name of ours: nothing of the device's name
  // reaches it, and two files of one name do not meet in the staging folder.
  FStaged.push_back({"f" + std::to_string(FStaged.size() + 1), name});
  return FStaged.back().staged;
}

void TZmodemSession::ReadOutput() {
  const QByteArray error = FChild->readAllStandardError();
  if (!error.isEmpty()) {
    FErrorTail += error;
    if (FErrorTail.size() > kErrorTail) FErrorTail = FErrorTail.right(kErrorTail);
  }
  if (Ended()) {
    FChild->readAllStandardOutput();  // nothing goes out after a failure
    return;
  }
  const BYTE* waiting = nullptr;
  DWORD queued = Waiting(&waiting);
  while (queued < kOutputLimit) {
    const QByteArray chunk = FChild->read(kOutputLimit - queued);
    if (chunk.isEmpty()) break;
    Queue(reinterpret_cast<const BYTE*>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    queued += static_cast<DWORD>(chunk.size());
    if (Direction() == TTransferDirection::tdSend) {
      FLineBytes += static_cast<std::uint64_t>(chunk.size());
      // The line carries headers and escapes too: progress stops short of
      // the size until sz has ended well.
      SetBytes(std::min(FLineBytes, FTotalSize > 0 ? FTotalSize - 1 : 0));
    }
  }
}

void TZmodemSession::OnTick() {
  if (!FStarted || FConcluded) return;
  ToChild(nullptr, 0);  // what waited for the child to run
  ReadOutput();
  if (FKillPending && FChild->state() != QProcess::NotRunning &&
      static_cast<LONG>(GetTickCount() - FKillAt) >= 0) {
    FKillPending = false;
    FChild->kill();
  }
  if (FChild->state() == QProcess::NotRunning && FChild->bytesAvailable() == 0) Conclude();
}

void TZmodemSession::OnStop(const QString& reason, bool tellFarEnd) {
  // The abort first (CAN ends a ZMODEM frame anywhere: what waits is
  // dropped), then the child.
  Fail(reason, tellFarEnd);
  EndChild();
}

void TZmodemSession::EndChild() {
  FToChild.clear();
  if (FChild->state() == QProcess::NotRunning) return;
  FChild->terminate();
  FKillAt = GetTickCount() + kKillAfterMs;
  FKillPending = true;
}

QString TZmodemSession::ChildFailure() const {
  const QString program = QFileInfo(FChild->program()).fileName();
  if (FChild->error() == QProcess::FailedToStart) return QStringLiteral("cannot start ") + program;
  if (FFarEndAborted) return QStringLiteral("cancelled by the device");
  // The last line it wrote says why, when it said anything.
  const QStringList lines =
      QString::fromLocal8Bit(FErrorTail)
          .split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const QString line = it->trimmed();
    if (!line.isEmpty()) return program + QStringLiteral(": ") + line;
  }
  if (FChild->exitStatus() == QProcess::CrashExit) return program + QStringLiteral(" stopped");
  return QStringLiteral("%1 ended with code %2").arg(program).arg(FChild->exitCode());
}

void TZmodemSession::Conclude() {
  FConcluded = true;
  FKillPending = false;
  if (Ended()) {  // cancelled: what rz wrote goes with its folder
    FStaging.reset();
    return;
  }
  if (FChild->error() == QProcess::FailedToStart || FChild->exitStatus() != QProcess::NormalExit ||
      FChild->exitCode() != 0) {
    FStaging.reset();
    Fail(ChildFailure(), false);  // the child told the far end
    return;
  }
  if (Direction() == TTransferDirection::tdReceive) {
    KeepStaged();
    return;
  }
  SetBytes(FTotalSize);
  SetTotals(static_cast<int>(FPaths.size()), FTotalSize);
  Finish();
}

void TZmodemSession::KeepStaged() {
  const QDir staging(FStaging->path());
  int kept = 0;
  bool failed = false;
  std::uint64_t bytes = 0;
  std::string lastName;
  for (const TStaged& file : FStaged) {
    const QFileInfo entry(staging.filePath(QString::fromLatin1(file.staged.c_str())));
    // A file the sender offered again (its header refused by rz) or skipped
    // was never written.
    if (!entry.exists() || entry.isSymLink() || !entry.isFile()) continue;
    const std::uint64_t size = static_cast<std::uint64_t>(entry.size());  // before it moves
    const std::string path = QFile::encodeName(entry.filePath()).toStdString();
    std::string keptName;
    if (MoveToFreeName(path, FFolder, file.name, &keptName) != ERROR_SUCCESS) {
      failed = true;
      continue;
    }
    ++kept;
    bytes += size;
    lastName = keptName;
  }
  FStaging.reset();
  BeginFile(kept == 1 ? QString::fromLocal8Bit(lastName.c_str()) : QString(), bytes, true);
  SetBytes(bytes);
  SetTotals(kept, bytes);
  if (failed) {
    Fail(QStringLiteral("cannot keep the file"), false);
  } else {
    Finish();
  }
}
