// TTerminalView: the timestamps gutter. Left of the screen's columns, each
// row of the view shows in grey the local time its first received byte
// arrived; the window grows by the gutter's width so the columns keep their
// size. Copying reads cells only, so it never takes the gutter.
//
// A row's time is that of the received block that first wrote to it: the
// rows from the cursor's row when the block starts to its row when the block
// ends (that row only when the block wrote to it, the cursor standing past
// its first column) take the block's time unless they have one. Times move
// with their rows into the scrollback.
#include "screen/TerminalView.h"

#include <algorithm>

constexpr TColor kGutterColor = 0x808080;

int TTerminalView::GutterWidth() const {
  return FTimestamps != 0 ? kGutterColumns * FCellWidth : 0;
}

int TTerminalView::ScreenLeft() const {
  return FCellWidth + GutterWidth();
}

void TTerminalView::DrawGutter(int row, int y) {
  const TRowTime time =
      row < FViewOffset ? FScrollback.Time(FViewOffset - row) : FRowTimes.At(row - FViewOffset);
  TCanvas& canvas = FArea.Canvas;
  canvas.SetFontColor(kGutterColor);
  // Blanks where there is no time, over what the row showed before.
  canvas.TextOut(FCellWidth, y, FormatRowTime(time).leftJustified(kGutterColumns - 1));
}

void TTerminalView::BeginRowTimes() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FBlockTime = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
  FBlockStartRow = FScreen->Cursor().row;
  FStampingRows = true;
}

void TTerminalView::EndRowTimes() {
  FStampingRows = false;
  const TCursor cursor = FScreen->Cursor();
  const int last = cursor.column > 0 ? cursor.row : cursor.row - 1;
  if (last >= 0 || FBlockStartRow >= 0)
    FRowTimes.Stamp(std::max(FBlockStartRow, 0), std::max(last, 0), FBlockTime);
}

TRowTime TTerminalView::RowLeavingTime() {
  // All rows move: a screen made shorter sends rows off from beyond its new
  // last row.
  TRowTime time = FRowTimes.ScrollUp(kMaxLines);
  if (FStampingRows) {
    // The block's first byte went to this row or one above it.
    if (time == kNoRowTime && FBlockStartRow <= 0) time = FBlockTime;
    --FBlockStartRow;
  }
  return time;
}
