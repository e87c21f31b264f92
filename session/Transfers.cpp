// The transfer protocols on the port: a session taking the port (its output
// through the paced writer, each received block in place of the screen), its
// progress and result in the transfer panel, the keys refused while it runs,
// and a ZMODEM receive started by the device.
#include "session/PortSession.h"
#include "transfer/PacedWriter.h"
#include "transfer/XYModemReceive.h"
#include "transfer/XYModemSend.h"
#include "transfer/ZmodemSession.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How often the progress text is renewed, and how long a notice stands in
// its place.
constexpr DWORD kProgressEveryMs = 250;
constexpr DWORD kNoticeMs = 2000;

// The most a step hands the port; the output queue's room is the real bound.
constexpr DWORD kTransferStepLimit = 32768;

const QString kWaitingForCts = QStringLiteral("Waiting for CTS");

// A session's waiting bytes as the paced writer's source.
class TSessionSource final : public TOutputSource {
 public:
  explicit TSessionSource(TTransferSession& session) : FSession(session) {}
  DWORD Waiting(DWORD limit, const BYTE** bytes) override {
    return std::min(FSession.Waiting(bytes), limit);
  }
  void Taken(DWORD count) override { FSession.Taken(count); }

 private:
  TTransferSession& FSession;
};

std::vector<std::string> LocalPaths(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());
  return paths;
}

}  // namespace

bool TPortSession::CanStartTransfer() const {
  return FPort != nullptr && FPort->IsOpen() && FOutputOwner == ooNobody;
}

QString TPortSession::ReceiveFolderNow() {
  if (FReceiveFolder.isEmpty()) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    FReceiveFolder =
        length > 0 && length < MAX_PATH ? QFile::decodeName(folder) : QDir::currentPath();
  }
  return FReceiveFolder;
}

// ZMODEM's sz is told how far it may run ahead of the line: the rate / 10.
bool TPortSession::StartSend(TProtocol protocol, const QStringList& files) {
  if (!CanStartTransfer()) return false;
  switch (protocol) {
    case tpXmodem:
      StartTransfer(std::make_unique<TXYModemSend>(TXYModemProtocol::xmXmodem, LocalPaths(files),
                                                   FXmodem1K != 0));
      break;
    case tpYmodem:
      StartTransfer(
          std::make_unique<TXYModemSend>(TXYModemProtocol::xmYmodem, LocalPaths(files), true));
      break;
    case tpZmodem: {
      if (!TZmodemSession::Available()) return false;
      const DWORD lineBytes = static_cast<DWORD>(std::atol(FPort->Baud())) / 10;
      StartTransfer(std::make_unique<TZmodemSession>(LocalPaths(files), lineBytes));
      break;
    }
  }
  return true;
}

// XMODEM carries no name: the caller names the file.
bool TPortSession::StartReceive(TProtocol protocol, const QString& folder, const QString& name) {
  if (!CanStartTransfer() || (protocol == tpZmodem && !TZmodemSession::Available())) return false;
  FReceiveFolder = folder;
  switch (protocol) {
    case tpXmodem:
      StartTransfer(std::make_unique<TXYModemReceive>(
          TXYModemProtocol::xmXmodem, QFile::encodeName(FReceiveFolder).toStdString(),
          QFile::encodeName(name).toStdString()));
      break;
    case tpYmodem:
      StartTransfer(std::make_unique<TXYModemReceive>(
          TXYModemProtocol::xmYmodem, QFile::encodeName(FReceiveFolder).toStdString()));
      break;
    case tpZmodem:
      StartZmodemReceive(QString());
      break;
  }
  return true;
}

void TPortSession::StartZmodemReceive(const QString& notice) {
  const DWORD lineBytes = static_cast<DWORD>(std::atol(FPort->Baud())) / 10;
  StartTransfer(std::make_unique<TZmodemSession>(
                    QFile::encodeName(ReceiveFolderNow()).toStdString(), lineBytes),
                notice);
}

void TPortSession::CancelTransfer() {
  if (!FTransfer) {
    FHost.Bell();
    return;
  }
  FTransfer->Cancel();
  FTransferNotice = false;
  FTransferShownAt = GetTickCount() - kProgressEveryMs;
  ShowTransferProgress();
}

// Its first bytes (a receiver's request) go with a tick that comes at once.
void TPortSession::StartTransfer(std::unique_ptr<TTransferSession> session, const QString& notice) {
  FTransfer = std::move(session);
  FTransfer->SetWake([this] { FHost.WakeTick(true); });
  FOutputOwner = ooTransfer;
  FOutputHeld = false;
  FKeyRefused = false;
  FZmodemStart.Reset();
  FTransferShownAt = GetTickCount() - kProgressEveryMs;
  if (notice.isEmpty()) {
    FTransferNotice = false;
    ShowTransferProgress();
  } else {
    ShowTransferNotice(notice);
  }
  FHost.RunningChanged(rnTransfer);
  FHost.WakeTick(true);
}

void TPortSession::ReceiveBlock(const BYTE* bytes, DWORD count) {
  DWORD taken = 0;
  if (FTransfer) {
    taken = FTransfer->Receive(bytes, count);
  } else if (FZmodemAuto != 0 && FOutputOwner == ooNobody) {
    const long start = FZmodemStart.Scan(bytes, count);
    if (start >= 0 && TZmodemSession::Available()) {
      // What came before the start is the screen's; the rest is rz's.
      taken = static_cast<DWORD>(start);
      FHost.Received(bytes, taken);
      StartZmodemReceive(QStringLiteral("ZMODEM receive started by the device, into ") +
                         ReceiveFolderNow());
      taken += FTransfer->Receive(bytes + taken, count - taken);
      if (taken == count) return;
      bytes += taken;
      count -= taken;
      taken = 0;
    }
  }
  if (taken < count) FHost.Received(bytes + taken, count - taken);
}

void TPortSession::TransferStep() {
  if (!FTransfer) {
    FOutputOwner = ooNobody;
    return;
  }
  FTransfer->Tick();
  if (FPort != nullptr && FPort->IsOpen()) {
    TSessionSource source(*FTransfer);
    const TPaceResult step = WritePaced(*FPort, source, kTransferStepLimit);
    NoteOutputHold(step);
    // The port took what it had room for and more waits: the next step comes
    // at once, not with the next tick.
    const BYTE* waiting = nullptr;
    if (step.taken > 0 && FTransfer->Waiting(&waiting) > 0) FHost.WakeTick(true);
  }
  if (FTransfer->Over()) {
    EndTransfer(true);
    return;
  }
  ShowTransferProgress();
}

void TPortSession::ShowTransferProgress() {
  if (!FTransfer) return;
  const DWORD now = GetTickCount();
  if (FTransferNotice) {
    if (static_cast<LONG>(FTransferNoticeUntil - now) > 0) return;
    FTransferNotice = false;
  }
  // NoteOutputHold's word stands while CTS holds the bytes back.
  if (FOutputHeld && FTransferText == kWaitingForCts) return;
  if (now - FTransferShownAt < kProgressEveryMs) return;
  FTransferShownAt = now;
  const QString text = FTransfer->Ended() ? FTransfer->ResultText() : FTransfer->ProgressText();
  if (text != FTransferText) ShowTransferText(text);
}

void TPortSession::ShowTransferNotice(const QString& text) {
  FTransferNotice = true;
  FTransferNoticeUntil = GetTickCount() + kNoticeMs;
  ShowTransferText(text);
}

void TPortSession::EndTransfer(bool box) {
  if (!FTransfer) return;
  const std::unique_ptr<TTransferSession> session = std::move(FTransfer);
  FOutputOwner = ooNobody;
  FOutputHeld = false;
  FTransferNotice = false;
  FZmodemStart.Reset();
  FLastTransferDone = session->Result() == TTransferResult::trDone;
  FLastTransferReason = session->Reason();
  ShowTransferText(session->ResultText());
  // A stop the user asked for needs no box.
  if (box && session->Result() == TTransferResult::trFailed &&
      session->Reason() != QStringLiteral("cancelled")) {
    QString text =
        session->What() + QStringLiteral(" stopped: ") + session->Reason() + QLatin1Char('.');
    text[0] = text[0].toUpper();
    if (!FTransferFailText.isEmpty()) FTransferFailText += QStringLiteral("\n\r");
    FTransferFailText += text;
  }
  FHost.Bell();
  FHost.RunningChanged(rnTransfer);
}

void TPortSession::ReportTransferFailure() {
  if (FTransferFailText.isEmpty()) return;
  const std::string text = FTransferFailText.toLocal8Bit().toStdString();
  FTransferFailText.clear();
  FHost.Failure("Transfer", text);
}

bool TPortSession::RefuseKeyDuringTransfer() {
  if (FOutputOwner != ooTransfer) return false;
  if (!FKeyRefused) {
    FKeyRefused = true;
    FHost.Bell();
  }
  ShowTransferNotice(QStringLiteral("Transfer running: Cancel transfer to stop"));
  return true;
}
