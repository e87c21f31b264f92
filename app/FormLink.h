// What the port session and the terminal view tell the window, and so the
// one place where they meet: received bytes and a paste's echo go from the
// session to the view, the view's replies and mouse reports to the session's
// port; the transfer panel, beeps, boxes, the status text and the captions
// of what runs are the window's. Neither the session nor the view knows the
// other, nor the window, but through this.
#pragma once

#include "screen/TerminalView.h"
#include "session/PortSessionHost.h"

class TMainForm;

class TFormLink final : public TTerminalViewHost, public TPortSessionHost {
 public:
  explicit TFormLink(TMainForm& form) : FForm(form) {}

  // ---------------------------------------------------------------- the view's
  void SendReply(const char* bytes, std::size_t count) override;
  void ViewMoved() override;

  // ---------------------------------------------------------------- the session's
  void Received(const BYTE* bytes, DWORD count) override;
  void PasteSent(const std::string& bytes, std::size_t from, std::size_t to) override;
  void TransferText(const QString& text) override;
  void Bell() override;
  void Failure(const char* caption, const std::string& text) override;
  void PortChanged() override;
  void PortFailed(std::int32_t code) override;
  void RunningChanged(TRunning what) override;
  void WakeTick(bool now) override;

 private:
  TMainForm& FForm;
};
