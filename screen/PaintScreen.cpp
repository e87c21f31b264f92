// TMainForm: drawing the view (the live screen, or kept rows above it) into
// the client area, with the caret hidden meanwhile and the selection inverted.
//
// Every cell is drawn as the canvas's opaque TextOut of one character, in
// order. The calls go into one batch of the canvas, which turns each into a
// copy of the pixels that call drew the first time and draws the whole screen
// in one go; the result is the same as drawing them one by one.
#include "app/MainDlg.h"

#include <QPalette>

#include <algorithm>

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

}  // namespace

void TMainForm::DrawCells() {
  TCanvas& canvas = ClientArea->Canvas;
  // A batch starts from what the area holds before the cells are drawn: the
  // colour the area fills itself with, black like the brush.
  if (ClientArea->autoFillBackground() &&
      ClientArea->palette().color(ClientArea->backgroundRole()) == ToQColor(canvas.BrushColor()))
    canvas.BeginBatch(canvas.BrushColor());
  const int rows = std::clamp<int>(FLines, 0, kCellCount / kColumns);
  const std::int64_t topLine = FScrollback.Pushed() - FViewOffset;
  for (int row = 0; row < rows; ++row) {
    TCell live[kColumns];
    const TCell* cells = ViewRow(row, live);
    const int y = FCellHeight + row * FCellHeight;
    int first = kColumns, last = kColumns - 1;
    if (SelectedColumns(topLine + row, &first, &last)) {
      // Only what a copy takes shows selected: not the row's trailing blanks.
      while (last >= first && CellChar(cells[last]) == ' ') --last;
    } else {
      first = kColumns;
    }
    DrawRowCells(cells, 0, first, y);
    DrawSelectedCells(cells, first, last + 1, y);
    DrawRowCells(cells, last + 1, kColumns, y);
  }
  canvas.EndBatch();
}

// Cells [from, to) of a row, each its character in the colour of its mark.
void TMainForm::DrawRowCells(const TCell* cells, int from, int to, int y) {
  TCanvas& canvas = ClientArea->Canvas;
  for (int k = from; k < to; ++k) {
    canvas.SetFontColor(CellColor(cells[k]));
    const char ch = static_cast<char>(CellChar(cells[k]));
    canvas.TextOut(FCellWidth + k * FCellWidth, y, &ch, 1);
  }
}

// Selected cells, inverted: the whole cell in the colour of its mark, the
// character black on it.
void TMainForm::DrawSelectedCells(const TCell* cells, int from, int to, int y) {
  TCanvas& canvas = ClientArea->Canvas;
  canvas.SetFontColor(clBlack);
  for (int k = from; k < to; ++k) {
    const int x = FCellWidth + k * FCellWidth;
    canvas.SetBrushColor(CellColor(cells[k]));
    canvas.FillRect(QRect(x, y, FCellWidth, FCellHeight));
    const char ch = static_cast<char>(CellChar(cells[k]));
    canvas.TextOut(x, y, &ch, 1);
  }
  canvas.SetBrushColor(clBlack);
}

void TMainForm::PaintScreen() {
  if (ScreenPainting) return;
  ScreenPainting = 1;
  CaretOff();
  ClientArea->Canvas.SetFontName(QStringLiteral("COURIER"));
  ClientArea->Canvas.SetBrushColor(clBlack);
  ClientArea->Draw([this] { DrawCells(); });
  PlaceCaret();
  CaretOn();
  ScreenPainting = 0;
}

void TMainForm::FormPaint(TObject* Sender) {
  PaintScreen();
}

void TMainForm::UpdateScreenClick(TObject* Sender) {
  PaintScreen();
}
