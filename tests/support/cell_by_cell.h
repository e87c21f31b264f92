// The screen drawn the plain way, one opaque TextOut per cell: the reference
// that the run-drawing of PaintScreen must match pixel for pixel, and the
// baseline its benchmark compares with. Call it inside a paint (Draw/OnPaint).
#pragma once

#include "app/MainDlg.h"

#include <cstdint>

inline void DrawCellByCell(TMainForm& form) {
  TCanvas& canvas = form.ClientArea->Canvas;
  canvas.SetFontName(QStringLiteral("COURIER"));
  canvas.SetBrushColor(clBlack);
  for (int i = 0; i < form.FLines * kDefaultColumns; ++i) {
    const std::uint16_t cell = form.FTextScreen.FCells[i];
    canvas.SetFontColor((cell & cfReceived) ? clRed : (cell & cfHexDigit) ? clBlue : clGreen);
    const char ch = static_cast<char>(cell & 0xFF);
    canvas.TextOut(form.FCellWidth + (i % kDefaultColumns) * form.FCellWidth,
                   form.FCellHeight + (i / kDefaultColumns) * form.FCellHeight, &ch, 1);
  }
}
