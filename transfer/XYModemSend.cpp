// Sending with XMODEM and YMODEM: one state per wait, one case per state.
#include "transfer/XYModemSend.h"

#include "transfer/XYModemBlock.h"

#include <QFileInfo>

#include <cstdio>
#include <utility>

using namespace xymodem;

namespace {

constexpr DWORD kAnswerMs = 10000;  // a wait for an answer, then a retry
// Once every block is acknowledged the files are there: the receiver's word
// on the end (XMODEM's EOT, YMODEM's end of the batch) is waited for this
// long, then the send has succeeded all the same. lrzsz's rx and rb write
// that last ACK and flush it away as they exit; rb leaves the end of the
// batch unanswered, as lrzsz's own sb finds.
constexpr DWORD kEndMs = 3000;
constexpr int kRetries = 10;    // retries in a row that end the transfer
constexpr int kCancelCans = 5;  // the far end is told to stop with these

// A 1K block while the padding it needs stays below a short block's size.
constexpr std::uint64_t kLongBlockFrom = kLongBlock - kShortBlock;

const char* Name(TXYModemProtocol protocol) {
  return protocol == TXYModemProtocol::xmXmodem ? "XMODEM" : "YMODEM";
}

std::string BaseNameOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  return path.substr(start, end - start);
}

}  // namespace

TXYModemSend::TXYModemSend(TXYModemProtocol protocol, std::vector<std::string> paths, bool oneK)
    : TTransferSession(Name(protocol), TTransferDirection::tdSend),
      FProtocol(protocol),
      FPaths(std::move(paths)),
      FOneK(oneK) {
  SetAbort(std::vector<BYTE>(kCancelCans, CAN), true);
  if (FProtocol == TXYModemProtocol::xmXmodem && FPaths.size() > 1) FPaths.resize(1);
  if (FProtocol == TXYModemProtocol::xmXmodem && FPaths.empty()) {
    Stop(QStringLiteral("no file to send"), true);
    return;
  }
  // The first file opens at once, so that one that cannot be read stops the
  // transfer before the receiver is kept waiting.
  if (!FPaths.empty()) OpenFile();
}

TXYModemSend::~TXYModemSend() {
  CloseFile();
}

bool TXYModemSend::OpenFile() {
  const std::string& path = FPaths[FFileIndex];
  FFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  BeginFile(QString::fromLocal8Bit(BaseNameOf(path).c_str()), 0, false);
  if (FFile == INVALID_HANDLE_VALUE) {
    Stop(QStringLiteral("cannot open the file"), true);
    return false;
  }
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(FFile, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    Stop(QStringLiteral("cannot read the file"), true);
    return false;
  }
  FFileSize = (std::uint64_t{high} << 32) | low;
  FFileSent = 0;
  FBlockNumber = 1;
  BeginFile(QString::fromLocal8Bit(BaseNameOf(path).c_str()), FFileSize, true);
  return true;
}

void TXYModemSend::CloseFile() {
  if (FFile == INVALID_HANDLE_VALUE) return;
  CloseHandle(FFile);
  FFile = INVALID_HANDLE_VALUE;
}

void TXYModemSend::Stop(const QString& reason, bool tellFarEnd) {
  CloseFile();
  Fail(reason, tellFarEnd);
}

void TXYModemSend::StartFile(bool crc) {
  FCrc = crc;
  if (FProtocol == TXYModemProtocol::xmXmodem) {
    FLongBlocks = FOneK && crc;
    SendNextBlock();
    return;
  }
  FLongBlocks = true;
  if (FFileIndex >= FPaths.size()) {
    SendEndOfBatch();
    return;
  }
  if (FFile == INVALID_HANDLE_VALUE && !OpenFile()) return;
  SendHeader();
}

// Block 0: the base name, NUL, the size in decimal and the time of the last
// change in octal seconds since 1970, padded with NUL; a 1K block when that
// does not fit in 128 bytes.
void TXYModemSend::SendHeader() {
  const std::string& path = FPaths[FFileIndex];
  std::string info = BaseNameOf(path);
  info += '\0';
  const QDateTime changed = QFileInfo(QString::fromLocal8Bit(path.c_str())).lastModified();
  const long long seconds = changed.isValid() ? changed.toSecsSinceEpoch() : 0;
  char fields[64];
  std::snprintf(fields, sizeof fields, "%llu %llo", static_cast<unsigned long long>(FFileSize),
                static_cast<unsigned long long>(seconds > 0 ? seconds : 0));
  info += fields;
  if (info.size() >= kLongBlock) info.resize(kLongBlock - 1);
  // One NUL at least ends the fields; a 129th byte makes the block long.
  info += '\0';
  FFrame.clear();
  AppendBlock(&FFrame, 0, reinterpret_cast<const BYTE*>(info.data()), info.size(), FCrc, 0);
  SendFrame(ssWaitHeaderAck);
}

void TXYModemSend::SendEndOfBatch() {
  const BYTE nothing = 0;
  FFrame.clear();
  AppendBlock(&FFrame, 0, &nothing, 1, FCrc, 0);
  SendFrame(ssWaitEndAck);
}

void TXYModemSend::SendNextBlock() {
  const std::uint64_t remaining = FFileSize > FFileSent ? FFileSize - FFileSent : 0;
  const std::size_t want = FLongBlocks && remaining > kLongBlockFrom ? kLongBlock : kShortBlock;
  FRead.resize(want);
  DWORD got = 0;
  if (!ReadFile(FFile, FRead.data(), static_cast<DWORD>(want), &got, nullptr)) {
    Stop(QStringLiteral("cannot read the file"), true);
    return;
  }
  FFrame.clear();
  if (got == 0) {
    FFrame.push_back(EOT);
    SendFrame(ssWaitEotAck);
    return;
  }
  FBlockData = got;
  AppendBlock(&FFrame, FBlockNumber, FRead.data(), got, FCrc);
  SendFrame(ssWaitBlockAck);
}

void TXYModemSend::SendFrame(TState next) {
  Queue(FFrame.data(), FFrame.size());
  FState = next;
}

void TXYModemSend::Resend() {
  if (++FRetries >= kRetries) {
    Stop(QStringLiteral("too many errors"), true);
    return;
  }
  Queue(FFrame.data(), FFrame.size());
}

DWORD TXYModemSend::OnReceive(const BYTE* bytes, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const BYTE byte = bytes[i];
    if (FCancelWatch.Stops(byte)) {
      Stop(QStringLiteral("cancelled by the device"), false);
      return i + 1;
    }
    if (byte == CAN) continue;
    // No answer can be for a frame that has not all gone out: this is one
    // to an earlier frame, or noise.
    if (Sending()) continue;
    switch (FState) {
      case ssWaitStart:
        // The receiver asks for the file (YMODEM: its block 0).
        if (byte == CRC_START || byte == NAK) StartFile(byte == CRC_START);
        break;
      case ssWaitHeaderAck:
        if (byte == ACK) {
          FRetries = 0;
          FState = ssWaitDataStart;
        } else if (byte == NAK) {
          Resend();
        }
        break;
      case ssWaitDataStart:
        // The receiver asks for the data.
        if (byte == CRC_START || byte == NAK) SendNextBlock();
        break;
      case ssWaitBlockAck:
        if (byte == ACK) {
          FRetries = 0;
          FFileSent += FBlockData;
          SetBytes(FFileSent);
          ++FBlockNumber;
          SendNextBlock();
        } else if (byte == NAK) {
          Resend();
        }
        break;
      case ssWaitEotAck:
        // A YMODEM receiver asking for the next file has closed this one,
        // whether its ACK came or not.
        if (byte == ACK || (byte == CRC_START && FProtocol == TXYModemProtocol::xmYmodem)) {
          FileSent();
          if (byte == CRC_START) StartFile(true);
        } else if (byte == NAK) {
          Resend();
        }
        break;
      case ssWaitEndAck:
        if (byte == ACK) {
          Finish();
          return i + 1;
        }
        if (byte == NAK) Resend();
        break;
    }
    if (Ended()) return i + 1;
  }
  return count;
}

void TXYModemSend::FileSent() {
  FRetries = 0;
  CloseFile();
  FileDone(FFileSent);
  if (FProtocol == TXYModemProtocol::xmXmodem) {
    Finish();
    return;
  }
  ++FFileIndex;
  FState = ssWaitStart;
}

bool TXYModemSend::OnlyTheEndWaits() const {
  if (FProtocol == TXYModemProtocol::xmXmodem) return FState == ssWaitEotAck;
  return FFileIndex > 0 && FFileIndex >= FPaths.size() &&
         (FState == ssWaitStart || FState == ssWaitEndAck);
}

void TXYModemSend::OnTick() {
  if (Ended() || Sending()) return;
  if (OnlyTheEndWaits() && GetTickCount() - LastHeard() >= kEndMs) {
    if (FState == ssWaitEotAck) {
      FileSent();
    } else {
      Finish();
    }
    return;
  }
  if (GetTickCount() - LastHeard() < kAnswerMs) return;
  Heard();
  if (++FRetries >= kRetries) {
    Stop(NoAnswer(), true);
    return;
  }
  switch (FState) {
    case ssWaitStart:
      break;  // nothing to send before the receiver asks
    case ssWaitDataStart:
      // The receiver's request for the data was lost: the data goes anyway.
      SendNextBlock();
      break;
    case ssWaitHeaderAck:
    case ssWaitBlockAck:
    case ssWaitEotAck:
    case ssWaitEndAck:
      Queue(FFrame.data(), FFrame.size());
      break;
  }
}

void TXYModemSend::OnStop(const QString& reason, bool tellFarEnd) {
  Stop(reason, tellFarEnd);
}
