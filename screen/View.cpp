// TMainForm: the view of the screen. At offset 0 it is the live screen; moved
// back by n rows it shows the n newest kept rows above the live screen's top
// rows. The screen's operations never look at the view: they act on the live
// screen, and a row that scrolls off while the view is back moves the offset
// with it, so the view stays on the same rows.
//
// The caret belongs to the live screen. While the view is back the window
// gives it up as it does around a dialog, and makes it again at the cursor on
// the way back.
#include "app/MainDlg.h"

#include <algorithm>

const TCell* TMainForm::ViewRow(int row, TCell* live) const {
  if (row < FViewOffset) return FScrollback.Row(FViewOffset - row);
  FScreen->ReadRow(row - FViewOffset, live);
  return live;
}

void TMainForm::ScrollView(int rows) {
  // In 64 bits: a page or a wheel turn added to any offset.
  const std::int64_t offset = std::int64_t{FViewOffset} + rows;
  ScrollViewTo(static_cast<int>(std::clamp<std::int64_t>(offset, 0, FScrollback.Count())));
}

void TMainForm::ScrollViewTo(int offset) {
  offset = std::clamp(offset, 0, FScrollback.Count());
  if (offset == FViewOffset) return;
  const bool wasLive = FViewOffset == 0;
  FViewOffset = offset;
  if (wasLive) {
    DropCaret();
    StatusBar->Invalidate();
  } else if (offset == 0) {
    if (FActive) CreateCaretAtCursor();
    StatusBar->Invalidate();
  }
  PaintScreen();
}
