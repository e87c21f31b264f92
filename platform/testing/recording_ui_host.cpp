/*
 * Keeps a log of what the program asks of its UI host. Beeps, boxes and sleeps go no further than
 * their vectors, while the caret methods call the UiHost base and pass its result through Record,
 * so that caretCalls holds the arguments together with the outcome.
 */
#include "testing/recording_ui_host.h"

#include <algorithm>

namespace testing_seams {

RecordingUiHost::RecordingUiHost() : previous_(&win32::CurrentUiHost()) {
  win32::SetUiHost(this);
}

RecordingUiHost::~RecordingUiHost() {
  // Only undo our own installation; a host installed after us stays.
  if (&win32::CurrentUiHost() == this) win32::SetUiHost(previous_);
}

void RecordingUiHost::Beep(UINT type) {
  beeps.push_back(type);
}

int RecordingUiHost::ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                                 UINT flags) {
  // Logged before the callback runs, so whileBoxOpen already finds this box in boxes.
  boxes.push_back({text, caption, flags, owner});
  if (whileBoxOpen) {
    // A nested ShowMessage appends to boxes and may move its elements, which would leave a
    // reference dangling.
    const Box box = boxes.back();  // the callback may show boxes of its own
    whileBoxOpen(box);
  }
  return IDOK;
}

void RecordingUiHost::Sleep(DWORD milliseconds) {
  sleeps.push_back(milliseconds);
}

BOOL RecordingUiHost::CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  // The base call is an argument, so it has finished before Record appends the entry.
  return Record("CreateCaret", width, height, UiHost::CreateCaret(window, bitmap, width, height));
}

BOOL RecordingUiHost::DestroyCaret() {
  return Record("DestroyCaret", 0, 0, UiHost::DestroyCaret());
}

BOOL RecordingUiHost::SetCaretPos(int x, int y) {
  return Record("SetCaretPos", x, y, UiHost::SetCaretPos(x, y));
}

BOOL RecordingUiHost::ShowCaret(HWND window) {
  return Record("ShowCaret", 0, 0, UiHost::ShowCaret(window));
}

BOOL RecordingUiHost::HideCaret(HWND window) {
  return Record("HideCaret", 0, 0, UiHost::HideCaret(window));
}

BOOL RecordingUiHost::RestartCaretBlink() {
  return Record("RestartCaretBlink", 0, 0, UiHost::RestartCaretBlink());
}

BOOL RecordingUiHost::Record(const char* call, int a, int b, BOOL result) {
  caretCalls.push_back({call, a, b, result});
  return result;
}

bool RecordingUiHost::TextMetrics(const QFont& font, TEXTMETRICA* metrics) {
  // While failing, the base is not called and metrics stays untouched.
  return !failTextMetrics && UiHost::TextMetrics(font, metrics);
}

int RecordingUiHost::Count(const std::string& caretCall) const {
  return static_cast<int>(
      std::count_if(caretCalls.begin(), caretCalls.end(),
                    [&](const CaretCallRecord& r) { return r.call == caretCall; }));
}

// Empties the logs only; failTextMetrics and whileBoxOpen stay as set.
void RecordingUiHost::Clear() {
  beeps.clear();
  boxes.clear();
  sleeps.clear();
  caretCalls.clear();
}

}  // namespace testing_seams
