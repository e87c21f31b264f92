// TTerminalView: drawing the view (the live screen, or kept rows above it) into
// the client area, with the caret hidden meanwhile and the selection inverted.
//
// Every cell of the text modes is drawn as the canvas's opaque TextOut of one
// character, in order; every cell of the emulation as the canvas's CellOut of
// its box, in its colours. The calls go into one batch of the canvas, which
// turns each into a copy of pixels learnt once and draws the whole screen in
// one go; the result is the same as drawing them one by one. After bytes
// arrive, the emulation's screen repaints only the rows it reports changed.
#include "screen/TerminalView.h"
#include "screen/VtermScreen.h"

#include "screen/Clusters.h"
#include "screen/ColorTable.h"

#include <QPalette>
#include <QRegion>

#include <algorithm>
#include <utility>

int ScreenPainting = 0;

namespace {

// The colour of a text cell's mark.
TColor CellColor(const TCell& cell) {
  switch (cell.fg) {
    case kColorReceived:
      return clRed;
    case kColorHexDigit:
      return clBlue;
    default:
      return clGreen;
  }
}

constexpr std::uint64_t kAllRows = ~std::uint64_t{0};

QRgb Opaque(std::uint16_t color) {
  return 0xFF000000u | CellRgb(color);
}

}  // namespace

void TTerminalView::DrawCells(std::uint64_t rows) {
  TCanvas& canvas = FArea.Canvas;
  // A batch starts from what the area holds before the cells are drawn: the
  // colour the area fills itself with, black like the brush.
  if (FArea.autoFillBackground() &&
      FArea.palette().color(FArea.backgroundRole()) == ToQColor(canvas.BrushColor()))
    canvas.BeginBatch(canvas.BrushColor());
  const int columns = FScreen->Columns();
  const int count = std::clamp<int>(FLines, 0, kMaxLines);
  const std::int64_t topLine = FScrollback.Pushed() - FViewOffset;
  TCell live[kMaxColumns];
  for (int row = 0; row < count; ++row) {
    if (row < 64 && ((rows >> row) & 1u) == 0) continue;
    int width = 0;
    const TCell* cells = ViewRow(row, live, &width);
    if (width < columns) {
      // A kept row narrower than the screen: blank to its right.
      if (cells != live) std::copy(cells, cells + width, live);
      std::fill(live + width, live + columns, TextCell(kBlankCell));
      cells = live;
    }
    const int y = FCellHeight + row * FCellHeight;
    if (FTimestamps != 0) DrawGutter(row, y);
    int first = columns, last = columns - 1;
    if (SelectedColumns(topLine + row, width, &first, &last)) {
      // Only what a copy takes shows selected: not the row's trailing blanks.
      last = std::min(last, columns - 1);
      while (last >= first && CellChar(cells[last]) == ' ') --last;
    } else {
      first = columns;
    }
    DrawRowCells(cells, 0, first, y);
    DrawSelectedCells(cells, first, last + 1, y);
    DrawRowCells(cells, last + 1, columns, y);
  }
  canvas.EndBatch();
}

// Cells [from, to) of a row, each its character in the colour of its mark.
void TTerminalView::DrawRowCells(const TCell* cells, int from, int to, int y) {
  TCanvas& canvas = FArea.Canvas;
  for (int k = from; k < to; ++k) {
    if ((cells[k].ch & caText) == 0) {
      DrawEmulatedCell(cells, k, y, false);
      continue;
    }
    canvas.SetFontColor(CellColor(cells[k]));
    const char ch = static_cast<char>(CellChar(cells[k]));
    canvas.TextOut(ScreenLeft() + k * FCellWidth, y, &ch, 1);
  }
}

// Selected cells, inverted: the whole cell in the colour of its mark, the
// character black on it.
void TTerminalView::DrawSelectedCells(const TCell* cells, int from, int to, int y) {
  TCanvas& canvas = FArea.Canvas;
  canvas.SetFontColor(clBlack);
  for (int k = from; k < to; ++k) {
    if ((cells[k].ch & caText) == 0) {
      DrawEmulatedCell(cells, k, y, true);
      continue;
    }
    const int x = ScreenLeft() + k * FCellWidth;
    canvas.SetBrushColor(CellColor(cells[k]));
    canvas.FillRect(QRect(x, y, FCellWidth, FCellHeight));
    const char ch = static_cast<char>(CellChar(cells[k]));
    canvas.TextOut(x, y, &ch, 1);
  }
  canvas.SetBrushColor(clBlack);
}

// A cell of the emulation: its box in its colours, which reverse video and
// the selection each swap; a concealed character shows as a blank, a wide one
// takes its right half's box too, and that half draws nothing of its own.
// Blinking text is drawn steady.
void TTerminalView::DrawEmulatedCell(const TCell* cells, int k, int y, bool selected) {
  const TCell& cell = cells[k];
  if ((cell.ch & caWideTail) != 0) return;
  QRgb fg = Opaque(cell.fg), bg = Opaque(cell.bg);
  if (((cell.ch & caReverse) != 0) != selected) std::swap(fg, bg);
  const bool hidden = (cell.ch & caHidden) != 0;
  unsigned style = 0;
  if (cell.ch & caBold) style |= gsBold;
  if (cell.ch & caItalic) style |= gsItalic;
  if (!hidden) {
    switch (cell.ch & caUnderlines) {
      case caUnderline:
        style |= gsUnderline;
        break;
      case caUnderlines:
        style |= gsDoubleUnderline;
        break;
      case caUnderline2:
        style |= gsCurlyUnderline;
        break;
      default:
        break;
    }
    if (cell.ch & caStrike) style |= gsStrike;
  }
  const int width = (cell.ch & caWide) != 0 && k + 1 < FScreen->Columns() ? 2 : 1;
  const QRect box(ScreenLeft() + k * FCellWidth, y, width * FCellWidth, FCellHeight);
  const std::uint32_t ch = hidden ? U' ' : CellChar(cell);
  if (ch >= kFirstCluster) {
    const std::u32string text = ClusterText(ch);
    FArea.Canvas.CellOut(box, ch, style, fg, bg, &text);
  } else {
    FArea.Canvas.CellOut(box, ch, style, fg, bg);
  }
}

// A whole paint leaves no change of the emulator's to paint again, whichever
// screen shows.
void TTerminalView::PaintScreen() {
  if (FVtermScreen != nullptr) FVtermScreen->TakeChangedRows();
  PaintRows(kAllRows);
}

// The hex view of the emulation, a view that is back and a screen taller
// than the changed-row bits reach are painted whole.
void TTerminalView::PaintChanges() {
  if (FViewOffset != 0 || FScreen != &Backend() || FLines > 64) {
    PaintScreen();
    return;
  }
  PaintRows(FScreen->TakeChangedRows());
}

void TTerminalView::PaintRows(std::uint64_t rows) {
  if (ScreenPainting) return;
  ScreenPainting = 1;
  CaretOff();
  if (rows != 0) {
    FArea.Canvas.SetFontName(QStringLiteral("COURIER"));
    FArea.Canvas.SetBrushColor(clBlack);
    // Some rows: only their stripes of the area are painted.
    QRegion region;
    if (rows != kAllRows) {
      for (int row = 0; row < FLines && row < 64; ++row) {
        if ((rows >> row) & 1u)
          region += QRect(0, FCellHeight + row * FCellHeight, FArea.width(), FCellHeight);
      }
    }
    FArea.Draw([this, rows] { DrawCells(rows); }, region);
  }
  PlaceCaret();
  CaretOn();
  ScreenPainting = 0;
}
