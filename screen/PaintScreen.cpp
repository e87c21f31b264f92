// TMainForm: drawing the screen cells into the client area, with the caret
// hidden meanwhile.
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

TColor CellColor(std::uint16_t cell) {
  if (cell & cfReceived) return clRed;
  if (cell & cfHexDigit) return clBlue;
  return clGreen;
}

}  // namespace

void TMainForm::DrawCells() {
  TCanvas& canvas = ClientArea->Canvas;
  // A batch starts from what the area holds before the cells are drawn: the
  // colour the area fills itself with, black like the brush.
  if (ClientArea->autoFillBackground() &&
      ClientArea->palette().color(ClientArea->backgroundRole()) == ToQColor(canvas.BrushColor()))
    canvas.BeginBatch(canvas.BrushColor());
  const int cells = std::clamp<int>(FLines, 0, kCellCount / kColumns) * kColumns;
  for (int i = 0; i < cells; ++i) {
    const std::uint16_t cell = FCells[i];
    canvas.SetFontColor(CellColor(cell));
    const char ch = static_cast<char>(cell & 0xFF);
    canvas.TextOut(FCellWidth + (i % kColumns) * FCellWidth,
                   FCellHeight + (i / kColumns) * FCellHeight, &ch, 1);
  }
  canvas.EndBatch();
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
