// A UI host for tests: records beeps, message boxes (answered at once with
// IDOK), sleeps and caret calls, and never touches the desktop. Installs itself
// on construction and restores the desktop host on destruction.
#pragma once

#include "win32/ui_host.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_seams {

class RecordingUiHost : public win32::UiHost {
 public:
  struct Box {
    std::string text, caption;
    UINT flags;
    HWND owner;
  };
  struct CaretCallRecord {
    std::string call;
    int a, b;
    BOOL result;
  };

  RecordingUiHost();
  ~RecordingUiHost() override;
  RecordingUiHost(const RecordingUiHost&) = delete;
  RecordingUiHost& operator=(const RecordingUiHost&) = delete;

  void Beep(UINT type) override;
  int ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                  UINT flags) override;
  void Sleep(DWORD milliseconds) override;
  void CaretCall(const char* call, int a, int b, BOOL result) override;
  bool FailTextMetrics() override { return failTextMetrics; }

  int Count(const std::string& caretCall) const;  // caret calls of that name
  void Clear();

  std::vector<UINT> beeps;
  std::vector<Box> boxes;
  std::vector<DWORD> sleeps;
  std::vector<CaretCallRecord> caretCalls;
  bool failTextMetrics = false;
  // Runs while a message box is "open", before it is answered (e.g. to drive
  // ticks the way the real modal loop would).
  std::function<void(const Box&)> whileBoxOpen;

 private:
  win32::UiHost* previous_;  // restored on destruction
};

}  // namespace testing_seams
