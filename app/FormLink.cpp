#include "app/FormLink.h"

#include "app/MainDlg.h"

#include <chrono>

void TFormLink::SendReply(const char* bytes, std::size_t count) {
  FForm.FSession.SendReply(bytes, count);
}

void TFormLink::ViewMoved() {
  FForm.StatusBar->Invalidate();
}

void TFormLink::Received(const BYTE* bytes, DWORD count) {
  FForm.PlotItem->Feed(bytes, count);
  FForm.FView.Feed(bytes, count, 1);
  FForm.ScriptItem->FRunner.Feed(bytes, count);
}

// With echo on, every CR and LF of a paste stands for a line break, whose
// echo is a new line, as the echo of Enter is; the LF of a CR LF pair adds
// none. The bytes between go to the screen as runs.
void TFormLink::PasteSent(const std::string& pasted, std::size_t from, std::size_t to) {
  if (FForm.FEcho == 0) return;
  TTerminalView& view = FForm.FView;
  const auto* bytes = reinterpret_cast<const BYTE*>(pasted.data());
  std::size_t run = from;
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i > run) view.Feed(bytes + run, i - run, 0);
    run = i + 1;
    if (!(bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r')) view.NewLine();
  }
  if (to > run) view.Feed(bytes + run, to - run, 0);
  view.PaintChanges();
}

void TFormLink::TransferText(const QString& text) {
  FForm.StatusBar->SetPanelText(spTransfer, text);
}

void TFormLink::Bell() {
  MessageBeep(kDefaultBeep);
}

void TFormLink::Failure(const char* caption, const std::string& text) {
  MessageBoxA(FForm.Handle(), text.c_str(), caption, MB_OK | MB_ICONHAND);
}

void TFormLink::PortChanged() {
  FForm.CheckBaudItems(FForm.FPort->Baud());
  if (FForm.LineMenu) FForm.LineMenu->CheckLineItems();
  FForm.BuildStatusText();
  FForm.StatusBar->Invalidate();
}

void TFormLink::PortFailed(std::int32_t code) {
  FForm.Timer1.stop();
  FForm.BuildStatusText();
  FForm.EnablePortControls();
  FForm.StatusBar->Invalidate();
  FForm.ShowOpenError(code);
}

void TFormLink::RunningChanged(TRunning what) {
  FForm.ShowRunning(what);
}

// A transfer's first bytes (a receiver's request) go with a tick that comes
// at once; anything else wakes a sleeping tick.
void TFormLink::WakeTick(bool now) {
  if (!now) {
    FForm.WakeTick();
  } else if (FForm.Timer1.isActive()) {
    FForm.NextTick.start(std::chrono::milliseconds(0));
  }
}
