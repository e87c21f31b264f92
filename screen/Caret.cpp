// TTerminalView: the caret's life. The thread has one caret, created hidden;
// HideCaret counts and ShowCaret undoes one hide. FCaretHideCount holds the
// hides not yet undone, including one for each time the caret was destroyed,
// so CaretOn, after a fresh CreateCaret, shows it whatever happened before.
#include "screen/TerminalView.h"

void TTerminalView::CaretOff() {
  HideCaret(Handle());
  FCaretHideCount += 1;
}

void TTerminalView::CaretOn() {
  // Every counted hide is undone, and one show more for a caret created hidden
  // since; extra shows of a visible caret do nothing.
  while (FCaretHideCount-- > 0) ShowCaret(Handle());
  ShowCaret(Handle());
}

void TTerminalView::DropCaret() {
  DestroyCaret();
  FCaretHideCount += 1;
}

void TTerminalView::CreateCaretAtCursor() {
  // While the view is back, or the program hides the cursor, the caret stays
  // given up; the counted hides are undone when it is made again.
  if (FViewOffset > 0 || !FCursorShown) return;
  CreateCaret(Handle(), nullptr, 2, FCaretHeight);
  PlaceCaret();
  CaretOn();
}

// A modal dialog takes the keyboard: the window gives up its caret for as
// long as the dialog and what follows from its answer run.
void TTerminalView::WithoutCaret(const std::function<void()>& run) {
  DropCaret();
  run();
  CreateCaretAtCursor();
}
