// What the terminal view tells the window: the replies of its screens go to
// the open port, and its leaving or regaining the live screen shows in the
// status bar. The view knows the window only through this.
#pragma once

#include "screen/TerminalView.h"

class TMainForm;

class TFormLink final : public TTerminalViewHost {
 public:
  explicit TFormLink(TMainForm& form) : FForm(form) {}

  void SendReply(const char* bytes, std::size_t count) override;
  void ViewMoved() override;

 private:
  TMainForm& FForm;
};
