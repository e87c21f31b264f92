// TPortSession: the tick's two halves, the port's state as the status shows
// it, opening and reopening the port, and typed bytes.
#include "session/PortSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The most time one tick spends taking received bytes before it lets the
// window's other events in (keys, menus, paints); a flood is taken in ticks
// of this size that follow each other at once.
constexpr DWORD kTickBudgetMs = 30;

}  // namespace

TPortSession::TPortSession(TPortSessionHost& host) : FHost(host) {}

TPortSession::~TPortSession() = default;

// Bytes are taken in blocks that fit FReceiveBuffer; each block is captured
// before the next one overwrites the buffer, so the capture file gets exactly
// the bytes shown, in order. Blocks follow while the queue holds bytes and
// the tick has time left (the first block always comes).
TDrained TPortSession::DrainInput() {
  const DWORD start = GetTickCount();
  TDrained drained;
  while (FPort != nullptr && FReceiveBuffer != nullptr) {
    const DWORD n = FPort->InQueue();
    if (n == 0) break;
    if (drained.received > 0 && GetTickCount() - start >= kTickBudgetMs) {
      drained.leftOver = true;
      break;
    }
    const DWORD block = std::min<DWORD>(n, kReceiveBufferSize);
    // The same port and buffer for the whole block, at hand in the loop.
    TComPort& port = *FPort;
    BYTE* const buffer = FReceiveBuffer.get();
    for (DWORD i = 0; i < block; ++i) buffer[i] = port.ReadByte();
    ReceiveBlock(buffer, block);
    CaptureStep(block);
    TextLogStep(buffer, block);
    drained.received += block;
  }
  return drained;
}

// A device gone ends what goes out at once, before a device that takes its
// place can get any of it; a capture once it holds every byte that came
// before.
void TPortSession::Tick(bool lossEndsCapture) {
  if (FPort != nullptr && FPort->Detached() != 0)
    EndTransfersOnPortLoss(plDeviceGone, lossEndsCapture);
  OutputStep();
  BreakStep();
  NotePortState();
}

// After the tick, so that ticks go on while a box is open.
void TPortSession::AfterTick() {
  if (FConnectError != ERROR_SUCCESS) {
    const auto code = static_cast<std::int32_t>(FConnectError);
    FConnectError = ERROR_SUCCESS;
    FPort->Close();
    SyncPortState();
    FHost.PortFailed(code);
    return;
  }
  if (!FRefusalText.empty()) {
    const std::string text = std::move(FRefusalText);
    FRefusalText.clear();
    FHost.Failure("Error", text);
  }
  ReportPortLoss();
  ReportTransferFailure();
}

// What the tick drives and times: the owner of the port's output, a
// transfer's notice, which the tick takes down, a break, which the tick ends,
// and a network port still connecting, whose outcome the tick reports. A
// capture is not among them: it takes only what a tick received.
bool TPortSession::Busy() const {
  return FOutputOwner != ooNobody || FTransfer != nullptr || FTransferNotice || FBreakOn ||
         FLastLinkState == COMMLINK_CONNECTING;
}

void TPortSession::SyncPortState() {
  if (FPort == nullptr) return;
  FLastDetached = FPort->Detached();
  FLastLinkState = FPort->Link().State;
}

// InQueue found whether the device is there; a network port connects after
// it opened, and a connect that failed is left for AfterTick. A change its
// server refused after the command returned puts the port object back on
// what the far port runs, and the box that says so waits for AfterTick.
void TPortSession::NotePortState() {
  if (FPort == nullptr) return;
  bool changed = FPort->Detached() != FLastDetached;
  if (FPort->IsOpen()) {
    const COMMLINK link = FPort->Link();
    if (link.State == COMMLINK_FAILED) {
      FConnectError = link.Error;
    } else if (link.State != FLastLinkState) {
      changed = true;
    }
    COMMCONFIRM confirm{};
    if (FPort->TakeRefusal(&confirm)) {
      FSendChunk = SendChunkSize();
      FRefusalText = LineRefusalText(
          FPort->Name(), RefusedSettingsText(confirm.Refused, confirm.RefusedFields).c_str());
      changed = true;
    }
  }
  if (!changed) return;
  SyncPortState();
  FHost.PortChanged();
}

bool TPortSession::Open() {
  const bool opened = FPort->Open() >= 0;
  SyncPortState();
  return opened;
}

bool TPortSession::Reopen(const char* name) {
  if (FPort->IsOpen())
    EndTransfersOnPortLoss(FPort->Detached() != 0 ? plDeviceGone : plClosed, true);
  FPort->Close();
  FPort->SetPortName(name);
  return Open();
}

std::int32_t TPortSession::ChangeRate(const char* rate) {
  FPort->SetBaudName(rate);
  FSendChunk = SendChunkSize();
  std::int32_t result;
  if (FPort->IsOpen()) {
    // SetBaud stores its argument in the port object: hand it a copy of the
    // object's own text rather than the object's buffer itself.
    char baud[sizeof FPort->FBaud];
    std::snprintf(baud, sizeof baud, "%s", FPort->Baud());
    result = FPort->SetBaud(baud);
    // A refused rate closed the port.
    if (result < 0)
      EndTransfersOnPortLoss(
          FPort->LastError() == ERROR_DEVICE_NOT_CONNECTED ? plDeviceGone : plClosed, true);
  } else {
    result = FPort->Open();
  }
  SyncPortState();
  return result;
}

// A key's bytes go out in one write, so that a sequence (an arrow's ESC [ A)
// reaches the far end together. A key the port does not take whole (its
// device gone, the line full) beeps rather than vanish unnoticed. While a
// transfer runs nothing typed goes out: it would break the transfer.
void TPortSession::SendTyped(const char* bytes, std::size_t count) {
  if (RefuseKeyDuringTransfer()) return;
  if (FPort == nullptr || !FPort->IsOpen() || count == 0) return;
  if (FPort->Write(static_cast<DWORD>(count), bytes) != count) FHost.Bell();
}

void TPortSession::SendReply(const char* bytes, std::size_t count) {
  if (FPort == nullptr || !FPort->IsOpen() || count == 0) return;
  FPort->Write(static_cast<DWORD>(count), bytes);
}

// The transfer files close before the port they run on.
void TPortSession::StopAll(const QString& why) {
  if (FTransfer) {
    FTransfer->Cancel();
    if (FPort != nullptr && FPort->IsOpen()) TransferStep();
    if (FTransfer) FTransfer->Abandon(why);
    FTransfer.reset();
    FOutputOwner = ooNobody;
  }
  StopSending();
  StopPaste();
  StopCapture();
  StopTextLog();
}

void TPortSession::ShowTransferText(const QString& text) {
  FTransferText = text;
  FHost.TransferText(text);
}

QString BaseName(const char* path) {
  if (!path) return QString();
  // Skip trailing separators, then take what follows the separator before.
  std::size_t end = std::strlen(path);
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  return QString::fromLocal8Bit(path + start, static_cast<qsizetype>(end - start));
}
