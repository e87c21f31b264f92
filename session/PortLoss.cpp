// A port lost under a running transfer: its device went away, or a command
// closes, reopens or changes it. A file send or a paste ends at once, so that
// none of it reaches whatever device comes in the lost one's place, and a
// capture stops with its file kept. The transfer panel shows the error text;
// one box says how far each got, once the tick or the command is done.
#include "session/PortSession.h"

#include <QLatin1String>

#include <string>

namespace {

// 62464 as "62,464".
QString Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), 1, ',');
  return QString::fromStdString(digits);
}

}  // namespace

void TPortSession::EndTransfersOnPortLoss(TPortLoss why, bool capture) {
  const QString cause = why == plDeviceGone ? QStringLiteral("The device went away")
                                            : QStringLiteral("The port was closed");
  QStringList lines;
  // The capture first: the panel then ends with the text of what went out.
  QString captureLine;
  if (capture && FCaptureFile != INVALID_HANDLE_VALUE) {
    const QString name = FCaptureName;
    const std::uint64_t received = FCapturedBytes;
    StopCapture();
    if (FCaptureFile == INVALID_HANDLE_VALUE) {
      ShowTransferText(QStringLiteral("Receive Error"));
      captureLine =
          cause + QStringLiteral(": the capture to %1 stopped after %2 bytes; the file is kept.")
                      .arg(name, Grouped(received));
    }
  }
  switch (FOutputOwner) {
    case ooSendFile: {
      std::uint64_t sent = 0, size = 0;
      SendProgress(&sent, &size);
      StopSending();
      if (FOutputOwner == ooSendFile) break;  // the file would not close
      ShowTransferText(QStringLiteral("Error"));
      lines << cause + QStringLiteral(" after %1 of %2 bytes.").arg(Grouped(sent), Grouped(size));
      break;
    }
    case ooPaste: {
      const std::uint64_t sent = FPasteSent, size = FPasteBytes.size();
      EndPaste(QStringLiteral("Error"));
      ShowTransferText(QStringLiteral("Error"));
      lines << cause + QStringLiteral(" after %1 of %2 bytes of the paste.")
                           .arg(Grouped(sent), Grouped(size));
      break;
    }
    case ooTransfer: {
      const QString what = FTransfer->What();
      FTransfer->Abandon(why == plDeviceGone ? QStringLiteral("the device went away")
                                             : QStringLiteral("the port was closed"));
      EndTransfer(false);  // the box below says it
      lines << cause + QStringLiteral(": ") + what + QStringLiteral(" stopped.");
      break;
    }
    case ooNobody:
      break;
  }
  if (!captureLine.isEmpty()) lines << captureLine;
  if (lines.isEmpty()) return;
  if (!FPortLossText.isEmpty()) FPortLossText += QStringLiteral("\n\r");
  FPortLossText += lines.join(QStringLiteral("\n\r"));
}

void TPortSession::ReportPortLoss() {
  if (FPortLossText.isEmpty()) return;
  const std::string text = FPortLossText.toLocal8Bit().toStdString();
  FPortLossText.clear();
  FHost.Failure("Error", text);
}
