// A UI host for tests: records beeps, message boxes (answered at once with
// IDOK) and sleeps and never shows or plays them; records each caret call and
// hands it on to the caret; measures fonts unless told to fail. Installs
// itself on construction and restores the host before it on destruction.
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
  BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height) override;
  BOOL DestroyCaret() override;
  BOOL SetCaretPos(int x, int y) override;
  BOOL ShowCaret(HWND window) override;
  BOOL HideCaret(HWND window) override;
  BOOL RestartCaretBlink() override;
  bool TextMetrics(const QFont& font, TEXTMETRICA* metrics) override;

  int Count(const std::string& caretCall) const;  // caret calls of that name
  void Clear();

  std::vector<UINT> beeps;
  std::vector<Box> boxes;
  std::vector<DWORD> sleeps;
  // Every caret call as it was made ("CreateCaret", "ShowCaret", ...): the
  // width and height of CreateCaret, the position of SetCaretPos, else 0 and 0.
  std::vector<CaretCallRecord> caretCalls;
  bool failTextMetrics = false;  // GetTextMetricsA fails while set
  // Runs while a message box is "open", before it is answered (e.g. to drive
  // ticks the way the real modal loop would).
  std::function<void(const Box&)> whileBoxOpen;

 private:
  BOOL Record(const char* call, int a, int b, BOOL result);

  win32::UiHost* previous_;  // restored on destruction
};

}  // namespace testing_seams
