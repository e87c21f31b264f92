// Sending a file: the command that starts and stops a send, and the send step
// of the poll tick that moves one block of the file to the port.
#include "app/MainDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kPieceSize = 64;  // the most bytes handed to the port in one Write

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

}  // namespace

void TMainForm::SendaFileClick(TObject* Sender) {
  // While a paste runs the command reads "Stop paste".
  if (Pasting()) {
    StopPaste();
    return;
  }
  if (FSendFile != INVALID_HANDLE_VALUE) {
    StopSending();
    return;
  }
  WithoutCaret([this] {
    if (!OpenDialog1.Execute()) return;
    const QByteArray path = OpenDialog1.FileName.toLocal8Bit();
    OpenSendFile(path.constData());
    if (FSendFile == INVALID_HANDLE_VALUE) {
      MessageBeep(kDefaultBeep);
      StatusBar->SetPanelText(spTransfer, QStringLiteral("Error"));
    }
  });
}

void TMainForm::OpenSendFile(const char* path) {
  FSendFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FSendFile == INVALID_HANDLE_VALUE) return;
  // The field keeps the low 32 bits; the step takes the full size for progress.
  FSendSize = GetFileSize(FSendFile, nullptr);
  FSentBytes = 0;
  StatusBar->SetPanelText(spTransfer, QStringLiteral("..."));
  const QString caption = QStringLiteral("Stop [") + BaseName(path) + QStringLiteral("]");
  SendaFile->SetFontColor(clYellow);
  SendaFile->SetCaption(caption);
  Send1->setText(caption);
}

void TMainForm::StopSending() {
  if (FSendFile == INVALID_HANDLE_VALUE) return;
  if (!CloseHandle(FSendFile)) {
    // The send still counts as running; a later command or step tries again.
    MessageBeep(kDefaultBeep);
    return;
  }
  FSendFile = INVALID_HANDLE_VALUE;
  SendaFile->SetFontColor(clBlack);
  SendaFile->SetCaption(QStringLiteral("Send a file"));
  StatusBar->SetPanelText(spTransfer, QStringLiteral("User abort"));
  Send1->setText(QStringLiteral("&Send..."));
  MessageBeep(kDefaultBeep);
}

void TMainForm::FinishSending(const QString& text) {
  StopSending();
  StatusBar->SetPanelText(spTransfer, text);
  MessageBeep(kDefaultBeep);
}

std::uint16_t TMainForm::SendChunkSize() {
  if (!FPort) return kDefaultChunk;
  for (const ChunkRate& rate : kChunkRates)
    if (std::strcmp(FPort->Baud(), rate.baud) == 0) return rate.bytes;
  return kDefaultChunk;
}

void TMainForm::SendStep() {
  if (FSendFile == INVALID_HANDLE_VALUE || !FPort) return;
  const WORD room = FPort->OutQueueFree();
  if (room == 0) return;
  if (!FPort->GetCTS() && FPort->CtsFlow()) return;

  const DWORD want =
      std::min<DWORD>({DWORD{room}, DWORD{FSendChunk}, static_cast<DWORD>(kSendBufferSize)});
  DWORD got = 0;
  if (!ReadFile(FSendFile, FSendBuffer.get(), want, &got, nullptr)) {
    const DWORD error = GetLastError();  // before closing can change it
    FinishSending(error == ERROR_HANDLE_EOF ? QStringLiteral("OK") : QStringLiteral("Error"));
  } else if (got == 0) {
    FinishSending(QStringLiteral("OK"));
  } else {
    got = std::min(got, want);
    FSentBytes += got;
    bool putBack = true;
    DWORD offset = 0;
    DWORD remaining = got;
    while (remaining > 0) {
      const DWORD piece = std::min(remaining, kPieceSize);
      const DWORD accepted = std::min(FPort->Write(piece, FSendBuffer.get() + offset), piece);
      remaining -= accepted;
      offset += accepted;
      if (accepted < piece) {
        // What the port did not take goes back to the file for a later step.
        FSentBytes -= remaining;
        putBack = MoveBack(FSendFile, remaining);
        break;
      }
    }
    if (!putBack) {
      // A file that cannot seek (a pipe, a device) would lose those bytes.
      FinishSending(QStringLiteral("Error"));
    } else {
      // FSentBytes and FSendSize are 32-bit: below 4 GiB they give the
      // progress against the size taken at the open; files of 4 GiB and more
      // count by the file position, which the put-back keeps equal to the
      // bytes the port took, against their full size.
      const std::uint64_t full = FullSize(FSendFile, FSendSize);
      const bool large = full > UINT32_MAX;
      const std::uint64_t size = large ? full : FSendSize;
      const std::uint64_t sent = large ? Position(FSendFile, FSentBytes) : FSentBytes;
      if (sent > 0) {
        const QString text = QString::asprintf("%i %%", Percent(sent, size));
        if (text != StatusBar->PanelText(spTransfer)) StatusBar->SetPanelText(spTransfer, text);
      }
    }
  }
  if (FSendDelay > 0) Sleep(static_cast<DWORD>(FSendDelay));
}
