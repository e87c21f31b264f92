// What every transfer protocol shares: the bytes waiting for the port, the
// end and the quiet line after a failure, progress and result texts.
#include "transfer/TransferSession.h"

#include <algorithm>
#include <utility>

namespace {

// After a failure the far end may still be sending the rest of a block or
// more: the session takes it until nothing came for this long.
constexpr DWORD kQuietMs = 1000;

// How often the abort goes out again to a far end that does not stop.
constexpr int kAbortRepeats = 2;

// Beyond this many bytes gone out, the taken part of the output is dropped.
constexpr std::size_t kCompactAt = 64 * 1024;

QString Count(std::uint64_t bytes) {
  return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

TTransferSession::TTransferSession(const char* protocol, TTransferDirection direction)
    : FProtocol(protocol), FDirection(direction), FFileStart(GetTickCount()) {
  FLastHeard = FFileStart;
  FLastFarByte = FFileStart;
}

DWORD TTransferSession::Receive(const BYTE* bytes, DWORD count) {
  if (count == 0) return 0;
  FLastFarByte = GetTickCount();
  if (FPurging) {
    Heard();
    if (FAbortsLeft > 0 && !Sending()) {
      --FAbortsLeft;
      Queue(FAbort.data(), FAbort.size());
    }
    return count;
  }
  if (Ended()) return 0;
  Heard();
  const DWORD taken = OnReceive(bytes, count);
  // A failure on one of these bytes: the rest is the far end's too.
  if (FPurging) return count;
  return taken;
}

void TTransferSession::Tick() {
  if (FPurging && GetTickCount() - FLastHeard >= kQuietMs) FPurging = false;
  // Also after the end: a session may still wait for its child program.
  OnTick();
}

void TTransferSession::Cancel() {
  if (!Ended()) OnStop(QStringLiteral("cancelled"), true);
}

void TTransferSession::Abandon(const QString& reason) {
  if (!Ended()) OnStop(reason, false);
  // Nothing can go out or come in any more.
  FOut.clear();
  FOutHead = 0;
  FPurging = false;
}

DWORD TTransferSession::Waiting(const BYTE** bytes) const {
  *bytes = FOut.data() + FOutHead;
  return static_cast<DWORD>(FOut.size() - FOutHead);
}

void TTransferSession::Taken(DWORD count) {
  FOutHead += std::min<std::size_t>(count, FOut.size() - FOutHead);
  if (FOutHead == FOut.size()) {
    FOut.clear();
    FOutHead = 0;
    // The wait for an answer starts when the last byte has gone.
    if (count > 0) Heard();
  } else if (FOutHead >= kCompactAt) {
    FOut.erase(FOut.begin(), FOut.begin() + static_cast<std::ptrdiff_t>(FOutHead));
    FOutHead = 0;
  }
}

bool TTransferSession::Over() const {
  return Ended() && !FPurging && !Sending() && !Busy();
}

void TTransferSession::Queue(const BYTE* bytes, std::size_t count) {
  FOut.insert(FOut.end(), bytes, bytes + count);
}

void TTransferSession::SetAbort(std::vector<BYTE> abort, bool finishFrame) {
  FAbort = std::move(abort);
  FFinishFrame = finishFrame;
}

void TTransferSession::BeginFile(const QString& name, std::uint64_t size, bool sizeKnown) {
  FFileName = name;
  FBytes = 0;
  FSize = sizeKnown ? size : 0;
  FSizeKnown = sizeKnown;
  FFileStart = GetTickCount();
}

void TTransferSession::FileDone(std::uint64_t bytes) {
  FBytes = bytes;
  ++FFiles;
  FTotal += bytes;
}

void TTransferSession::SetTotals(int files, std::uint64_t bytes) {
  FFiles = files;
  FTotal = bytes;
}

void TTransferSession::Finish() {
  if (Ended()) return;
  FResult = TTransferResult::trDone;
}

void TTransferSession::Fail(const QString& reason, bool tellFarEnd) {
  if (Ended()) return;
  FResult = TTransferResult::trFailed;
  FReason = reason;
  if (FOutHead == 0 || !FFinishFrame) {
    FOut.clear();
    FOutHead = 0;
  }
  if (tellFarEnd) {
    Queue(FAbort.data(), FAbort.size());
    FAbortsLeft = kAbortRepeats;
  }
  FPurging = true;
  Heard();
}

QString TTransferSession::NoAnswer() const {
  // Rounded to the nearest second: ten waits of 10 s read as 100 s.
  const DWORD seconds = (GetTickCount() - FLastFarByte + 500) / 1000;
  return QStringLiteral("no answer for %1 s").arg(seconds);
}

int TTransferSession::Percent() const {
  if (!FSizeKnown) return -1;
  if (FBytes >= FSize) return 100;
  // Halve both until the product fits: files past 2^57 bytes stay exact enough.
  std::uint64_t done = FBytes;
  std::uint64_t size = FSize;
  while (size > UINT64_MAX / 100) {
    size >>= 1;
    done >>= 1;
  }
  return static_cast<int>(done * 100 / size);
}

QString TTransferSession::Amount(std::uint64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString TTransferSession::ProgressText() const {
  QString text = QLatin1String(FProtocol);
  const int percent = Percent();
  if (percent >= 0) text += QStringLiteral(" %1 %").arg(percent);
  text += QLatin1Char(' ') + Amount(FBytes);
  const DWORD elapsed = GetTickCount() - FFileStart;
  if (elapsed > 0 && FBytes > 0) {
    const std::uint64_t rate = FBytes * 1000 / elapsed;
    text += QLatin1Char(' ') + Amount(rate) + QStringLiteral("/s");
  }
  return text;
}

QString TTransferSession::What() const {
  QString what = QStringLiteral("the %1 %2")
                     .arg(QLatin1String(FProtocol), FDirection == TTransferDirection::tdSend
                                                        ? QStringLiteral("send")
                                                        : QStringLiteral("receive"));
  if (!FFileName.isEmpty()) what += QStringLiteral(" of ") + FFileName;
  return what;
}

QString TTransferSession::ResultText() const {
  const QString protocol = QLatin1String(FProtocol);
  switch (FResult) {
    case TTransferResult::trRunning:
      return ProgressText();
    case TTransferResult::trDone: {
      const QString verb = FDirection == TTransferDirection::tdSend ? QStringLiteral("sent")
                                                                    : QStringLiteral("received");
      if (FFiles == 0) return QStringLiteral("%1 %2 no file").arg(protocol, verb);
      const QString what = FFiles == 1 ? FFileName : QStringLiteral("%1 files").arg(FFiles);
      return QStringLiteral("%1 %2 %3, %4").arg(protocol, verb, what, Count(FTotal));
    }
    case TTransferResult::trFailed:
      return QStringLiteral("%1 stopped: %2").arg(protocol, FReason);
  }
  return QString();
}
