// TTerminalView: the view over the kept rows and the live screen, and the
// keys that move it.
#include "screen/TerminalView.h"

#include <algorithm>

const TCell* TTerminalView::ViewRow(int row, TCell* live, int* width) const {
  if (row < FViewOffset) return FScrollback.Row(FViewOffset - row, width);
  FScreen->ReadRow(row - FViewOffset, live);
  *width = FScreen->Columns();
  return live;
}

void TTerminalView::ScrollView(int rows) {
  // In 64 bits: a page or a wheel turn added to any offset.
  const std::int64_t offset = std::int64_t{FViewOffset} + rows;
  ScrollViewTo(static_cast<int>(std::clamp<std::int64_t>(offset, 0, FScrollback.Count())));
}

// The caret belongs to the live screen: the view gives it up on the way back
// and makes it again at the cursor on the way to the live screen.
void TTerminalView::ScrollViewTo(int offset) {
  offset = std::clamp(offset, 0, FScrollback.Count());
  if (offset == FViewOffset) return;
  const bool wasLive = FViewOffset == 0;
  FViewOffset = offset;
  if (wasLive) {
    DropCaret();
    FHost.ViewMoved();
  } else if (offset == 0) {
    if (FActive) CreateCaretAtCursor();
    FHost.ViewMoved();
  }
  PaintScreen();
}

// Shift+PageUp and Shift+PageDown move the view by a page, Shift+Home to the
// oldest kept row and Shift+End back to the live screen.
bool TTerminalView::ScrollKey(unsigned short key, TShiftState shift) {
  if ((shift & (ssShift | ssCtrl | ssAlt)) != ssShift) return false;
  switch (key) {
    case VK_PRIOR:
      ScrollView(FLines);
      return true;
    case VK_NEXT:
      ScrollView(-FLines);
      return true;
    case VK_HOME:
      ScrollViewTo(FScrollback.Count());
      return true;
    case VK_END:
      ScrollViewTo(0);
      return true;
    default:
      return false;
  }
}
