// Sending a file: starting and stopping a send, and the send step of the
// poll tick that moves one block of the file to the port.
#include "session/PortSession.h"
#include "transfer/PacedWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

struct ChunkRate {
  const char* baud;
  std::uint16_t bytes;
};
// Bytes per step by the port's baud text; any other text gets kDefaultChunk.
constexpr ChunkRate kChunkRates[] = {
    {"300", 64},   {"600", 64},    {"1200", 64},     {"2400", 128},    {"4800", 256},
    {"9600", 256}, {"19200", 512}, {"230400", 2048}, {"460800", 8192}, {"921600", 8192},
};
constexpr std::uint16_t kDefaultChunk = 1024;

// floor(sent x 100 / size), at most 100, without overflow for any 64-bit
// operands; sent at or past size (a file that grew after the open, an empty
// one among them) reads as done, so a size of 0 is never divided by.
int Percent(std::uint64_t sent, std::uint64_t size) {
  if (sent >= size) return 100;
  // Keep the remainder's product below 2^64.
  while (size > UINT64_MAX / 100) {
    size >>= 1;
    sent >>= 1;
  }
  const std::uint64_t whole = sent / size * 100 + sent % size * 100 / size;
  return static_cast<int>(std::min<std::uint64_t>(whole, 100));
}

// The file's full size, or fallback when it cannot be read.
std::uint64_t FullSize(HANDLE file, DWORD fallback) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return fallback;
  return (std::uint64_t{high} << 32) | low;
}

// The file position, in 64 bits; fallback when it cannot be read.
std::uint64_t Position(HANDLE file, std::uint64_t fallback) {
  LONG high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return fallback;
  return (std::uint64_t{static_cast<DWORD>(high)} << 32) | low;
}

// Moves the file pointer back by count bytes; false when it cannot be moved.
bool MoveBack(HANDLE file, DWORD count) {
  const std::int64_t distance = -static_cast<std::int64_t>(count);
  LONG high = static_cast<LONG>(distance >> 32);
  SetLastError(ERROR_SUCCESS);
  const DWORD low =
      SetFilePointer(file, static_cast<LONG>(distance & 0xFFFFFFFF), &high, FILE_CURRENT);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// The file being sent as the paced writer's source: each step reads the
// next block into the send buffer, and what the port did not take goes back
// into the file (the pointer moves back) to be read again.
class TFileSource final : public TOutputSource {
 public:
  TFileSource(HANDLE file, BYTE* buffer) : FFile(file), FBuffer(buffer) {}

  DWORD Waiting(DWORD limit, const BYTE** bytes) override {
    limit = std::min<DWORD>(limit, kSendBufferSize);
    DWORD got = 0;
    if (!ReadFile(FFile, FBuffer, limit, &got, nullptr)) {
      FEnd = GetLastError() == ERROR_HANDLE_EOF ? feEndOfFile : feReadFailed;
      return 0;
    }
    if (got == 0) FEnd = feEndOfFile;
    FOffered = std::min(got, limit);
    *bytes = FBuffer;
    return FOffered;
  }

  void Taken(DWORD count) override {
    if (count < FOffered) FPutBack = MoveBack(FFile, FOffered - count);
  }

  enum TEnd { feNone, feEndOfFile, feReadFailed };
  TEnd End() const { return FEnd; }
  // False when the bytes refused could not go back (a file that cannot seek:
  // a pipe, a device), so they would be lost.
  bool PutBack() const { return FPutBack; }

 private:
  HANDLE FFile;
  BYTE* FBuffer;
  DWORD FOffered = 0;
  TEnd FEnd = feNone;
  bool FPutBack = true;
};

}  // namespace

bool TPortSession::OpenSendFile(const char* path) {
  FSendFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FSendFile == INVALID_HANDLE_VALUE) return false;
  FOutputOwner = ooSendFile;
  FOutputHeld = false;
  // The field keeps the low 32 bits; the step takes the full size for progress.
  FSendSize = GetFileSize(FSendFile, nullptr);
  FSentBytes = 0;
  FSendName = BaseName(path);
  ShowTransferText(QStringLiteral("..."));
  FHost.RunningChanged(rnSend);
  FHost.WakeTick(false);
  return true;
}

void TPortSession::StopSending() {
  if (FSendFile == INVALID_HANDLE_VALUE || !CloseFile(FSendFile)) return;
  FOutputOwner = ooNobody;
  ShowTransferText(QStringLiteral("User abort"));
  FHost.RunningChanged(rnSend);
  FHost.Bell();
}

void TPortSession::FinishSending(const QString& text) {
  StopSending();
  ShowTransferText(text);
  FHost.Bell();
}

std::uint16_t TPortSession::SendChunkSize() {
  if (!FPort) return kDefaultChunk;
  for (const ChunkRate& rate : kChunkRates)
    if (std::strcmp(FPort->Baud(), rate.baud) == 0) return rate.bytes;
  return kDefaultChunk;
}

void TPortSession::SendStep() {
  if (FSendFile == INVALID_HANDLE_VALUE || !FPort) return;
  TFileSource source(FSendFile, FSendBuffer.get());
  const TPaceResult step = WritePaced(*FPort, source, FSendChunk);
  NoteOutputHold(step);
  if (step.hold != phNone) return;

  if (source.End() != TFileSource::feNone) {
    FinishSending(source.End() == TFileSource::feEndOfFile ? QStringLiteral("OK")
                                                           : QStringLiteral("Error"));
  } else if (!source.PutBack()) {
    FinishSending(QStringLiteral("Error"));
  } else {
    FSentBytes += step.taken;
    // FSentBytes and FSendSize are 32-bit: below 4 GiB they give the
    // progress against the size taken at the open; files of 4 GiB and more
    // count by the file position, which the put-back keeps equal to the
    // bytes the port took, against their full size.
    std::uint64_t sent = 0, size = 0;
    SendProgress(&sent, &size);
    if (sent > 0) {
      const QString text = QString::asprintf("%i %%", Percent(sent, size));
      if (text != FTransferText) ShowTransferText(text);
    }
  }
  if (FSendDelay > 0) Sleep(static_cast<DWORD>(FSendDelay));
}

void TPortSession::SendProgress(std::uint64_t* sent, std::uint64_t* size) {
  const std::uint64_t full = FullSize(FSendFile, FSendSize);
  const bool large = full > UINT32_MAX;
  *size = large ? full : FSendSize;
  *sent = large ? Position(FSendFile, FSentBytes) : FSentBytes;
}
