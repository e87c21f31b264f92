// Receiving with XMODEM and YMODEM: a parser of blocks as bytes come, one
// case per state, and the answers to each block.
#include "transfer/XYModemReceive.h"

#include "transfer/XYModemBlock.h"

#include <algorithm>
#include <utility>

using namespace xymodem;

namespace {

constexpr DWORD kAnswerMs = 10000;  // a wait for the far end, then a retry
constexpr int kRetries = 10;        // retries in a row that end the transfer
constexpr int kCrcTries = 3;        // 'C' requests before the checksum
constexpr int kCancelCans = 5;      // the far end is told to stop with these

const char* Name(TXYModemProtocol protocol) {
  return protocol == TXYModemProtocol::xmXmodem ? "XMODEM" : "YMODEM";
}

// The decimal number at text (after blanks), *known false when none is there.
std::uint64_t DecimalField(const char* text, const char* end, bool* known) {
  while (text < end && *text == ' ') ++text;
  std::uint64_t value = 0;
  *known = false;
  for (; text < end && *text >= '0' && *text <= '9'; ++text) {
    *known = true;
    if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    value = value * 10 + static_cast<std::uint64_t>(*text - '0');
  }
  return value;
}

}  // namespace

TXYModemReceive::TXYModemReceive(TXYModemProtocol protocol, std::string folder,
                                 std::string fileName)
    : TTransferSession(Name(protocol), TTransferDirection::tdReceive),
      FProtocol(protocol),
      FFolder(std::move(folder)) {
  SetAbort(std::vector<BYTE>(kCancelCans, CAN), true);
  if (FProtocol == TXYModemProtocol::xmXmodem) {
    // The user's own name; the same rules keep it in the folder.
    std::string name;
    if (!ArrivingName(fileName.data(), fileName.size(), &name)) {
      Stop(QStringLiteral("file name refused"), false);
      return;
    }
    if (!OpenFile(name)) return;
  } else {
    FWantHeader = true;
  }
  AskForStart();
}

bool TXYModemReceive::OpenFile(const std::string& name) {
  FKeepName = name;
  FWritten = 0;
  FBeyondSize = false;
  FCutOff.clear();
  FEotRefused = false;
  BeginFile(QString::fromLocal8Bit(name.c_str()), FFileSize, FSizeKnown);
  if (!FFile.Create(FFolder)) {
    Stop(QStringLiteral("cannot create a file in the folder"), true);
    return false;
  }
  return true;
}

QString TXYModemReceive::WriteFailure() const {
  const DWORD error = FFile.Error();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    return QStringLiteral("the disk is full");
  return QStringLiteral("cannot write the file");
}

void TXYModemReceive::Stop(const QString& reason, bool tellFarEnd) {
  FFile.Discard();  // a failed file leaves nothing behind
  Fail(reason, tellFarEnd);
}

void TXYModemReceive::AskForStart() {
  FStarting = true;
  if (FCrc && FStartTries >= kCrcTries && FProtocol == TXYModemProtocol::xmXmodem) FCrc = false;
  ++FStartTries;
  Queue(FCrc ? CRC_START : NAK);
}

DWORD TXYModemReceive::OnReceive(const BYTE* bytes, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const BYTE byte = bytes[i];
    switch (FState) {
      case rsWaitBlock:
        if (FCancelWatch.Stops(byte)) {
          Stop(QStringLiteral("cancelled by the device"), false);
          return i + 1;
        }
        if (byte == SOH || byte == STX) {
          FDataSize = byte == SOH ? kShortBlock : kLongBlock;
          FBody.clear();
          FState = rsInBlock;
        } else if (byte == EOT) {
          OnEot();
        }
        // Anything else between blocks is noise.
        break;
      case rsInBlock: {
        // Take as much of the block as this run of bytes holds.
        const std::size_t need = BlockBody(FDataSize, FCrc) - FBody.size();
        const std::size_t take = std::min<std::size_t>(need, count - i);
        FBody.insert(FBody.end(), bytes + i, bytes + i + take);
        i += static_cast<DWORD>(take) - 1;
        if (take == need) {
          FState = rsWaitBlock;
          OnBody();
        }
        break;
      }
    }
    if (Ended()) return i + 1;
  }
  return count;
}

void TXYModemReceive::OnBody() {
  if (!BodyIntact(FBody.data(), FDataSize, FCrc)) {
    Refuse(false);
    return;
  }
  const BYTE number = FBody[0];
  const BYTE* data = FBody.data() + 2;
  if (FWantHeader) {
    if (number == 0) {
      OnHeader(data, FDataSize);
    } else {
      Refuse(false);
    }
    return;
  }
  OnData(number, data, FDataSize);
}

// Block 0: the name up to NUL, then the size in decimal and more fields we do
// not use. An empty name ends the batch.
void TXYModemReceive::OnHeader(const BYTE* data, std::size_t size) {
  FRetries = 0;
  const char* text = reinterpret_cast<const char*>(data);
  const char* end = text + size;
  const char* nul = std::find(text, end, '\0');
  if (nul == text) {
    Queue(ACK);
    Finish();
    return;
  }
  FFileSize = nul < end ? DecimalField(nul + 1, end, &FSizeKnown) : 0;
  if (nul == end) FSizeKnown = false;
  const std::size_t length = static_cast<std::size_t>(nul - text);
  std::string name;
  const std::string refusal = ArrivalRefusal(FFolder, text, length, FFileSize, FSizeKnown, &name);
  if (!refusal.empty()) {
    // Named in the message as sent, its control bytes shown as "?".
    BeginFile(QString::fromLocal8Bit(ShownName(text, length).c_str()), FFileSize, FSizeKnown);
    Stop(QString::fromStdString(refusal), true);
    return;
  }
  if (!OpenFile(name)) return;
  FWantHeader = false;
  FExpected = 1;
  FStartTries = 0;
  Queue(ACK);
  AskForStart();
}

void TXYModemReceive::OnData(BYTE number, const BYTE* data, std::size_t size) {
  if (number == FExpected) {
    FRetries = 0;
    FStarting = false;
    FEotRefused = false;
    // The declared size cuts the last block's padding, which is kept aside.
    // A block that begins past the size shows the size wrong: the padding
    // was data, and from then on every byte is written, to be told at EOT.
    if (FSizeKnown && !FBeyondSize && FWritten >= FFileSize) {
      FBeyondSize = true;
      if (!WriteData(FCutOff.data(), FCutOff.size())) return;
    }
    std::size_t keep = size;
    if (FSizeKnown && !FBeyondSize) {
      keep = static_cast<std::size_t>(std::min<std::uint64_t>(size, FFileSize - FWritten));
      FCutOff.assign(data + keep, data + size);
    }
    if (!WriteData(data, keep)) return;
    SetBytes(FWritten);
    ++FExpected;
    Queue(ACK);
  } else if (number == static_cast<BYTE>(FExpected - 1)) {
    // Sent again because our ACK was lost: answered, not written again.
    // Block 0 again in its place is YMODEM's header, whose ACK was lost.
    Queue(ACK);
    if (FStarting && FProtocol == TXYModemProtocol::xmYmodem) Queue(CRC_START);
  } else {
    Refuse(false);
  }
}

void TXYModemReceive::OnEot() {
  if (FWantHeader) {
    // Our ACK to the last EOT was lost.
    Queue(ACK);
    return;
  }
  if (!FEotRefused) {
    FEotRefused = true;
    Queue(NAK);
    return;
  }
  FRetries = 0;
  if (FSizeKnown && (FWritten != FFileSize || FBeyondSize)) {
    KeepIncomplete();
    return;
  }
  std::string kept;
  if (!FFile.Keep(FKeepName, &kept)) {
    Stop(FFile.Error() == ERROR_DISK_FULL ? QStringLiteral("the disk is full")
                                          : QStringLiteral("cannot keep the file"),
         true);
    return;
  }
  BeginFile(QString::fromLocal8Bit(kept.c_str()), FFileSize, FSizeKnown);
  FileDone(FWritten);
  Queue(ACK);
  if (FProtocol == TXYModemProtocol::xmXmodem) {
    Finish();
    return;
  }
  FWantHeader = true;
  FSizeKnown = false;
  FFileSize = 0;
  FStartTries = 0;
  AskForStart();
}

// A file whose length is not the one its header declared is not taken for
// the file: it stays under its temporary name, where nothing is lost of what
// came, and the transfer stops saying how much of how much arrived.
void TXYModemReceive::KeepIncomplete() {
  std::string temporary;
  if (!FFile.KeepTemporary(&temporary)) {
    Stop(QStringLiteral("cannot keep the file"), true);
    return;
  }
  const QString reason = QStringLiteral("%1 of %2 bytes arrived, kept as %3")
                             .arg(FWritten)
                             .arg(FFileSize)
                             .arg(QString::fromLocal8Bit(temporary.c_str()));
  Stop(reason, true);
}

bool TXYModemReceive::WriteData(const BYTE* data, std::size_t count) {
  if (count > 0 && !FFile.Write(data, static_cast<DWORD>(count))) {
    Stop(WriteFailure(), true);
    return false;
  }
  FWritten += count;
  return true;
}

// A block refused, or nothing heard for too long: NAK, or the start request
// again before the first block; ten in a row end the transfer.
void TXYModemReceive::Refuse(bool timeout) {
  FState = rsWaitBlock;
  if (++FRetries >= kRetries) {
    Stop(timeout ? NoAnswer() : QStringLiteral("too many errors"), true);
    return;
  }
  if (timeout && FStarting) {
    AskForStart();
  } else {
    Queue(NAK);
  }
}

void TXYModemReceive::OnTick() {
  if (Ended() || Sending()) return;
  if (GetTickCount() - LastHeard() < kAnswerMs) return;
  Heard();
  Refuse(true);
}

void TXYModemReceive::OnStop(const QString& reason, bool tellFarEnd) {
  Stop(reason, tellFarEnd);
}
