// TTerminalView: the screen font, the cell size taken from its metrics and
// the caret height; and the font made smaller where a window of that cell
// would not fit the desktop (the window says what fits).
#include "screen/TerminalView.h"

namespace {

// A cell for a font that could not be measured (and nothing measured before):
// the size of the default 8-point font, so the screen stays readable.
constexpr int kFallbackCellWidth = 8;
constexpr int kFallbackCellHeight = 13;
// A font is not made smaller than this to fit the desktop.
constexpr int kSmallestFittedFontSize = 6;

// Sets the canvas font's size and measures its cell. False when the font
// cannot be measured.
bool MeasureCell(TCanvas& canvas, int size, int* cellWidth, int* cellHeight) {
  canvas.SetFontSize(size);
  TEXTMETRIC tm = {};
  if (!GetTextMetrics(canvas.Handle(), &tm)) return false;
  *cellWidth = tm.tmAveCharWidth + 1;
  *cellHeight = tm.tmHeight + tm.tmExternalLeading + 3;
  return true;
}

}  // namespace

void TTerminalView::MeasureFont() {
  TCanvas& canvas = FArea.Canvas;
  canvas.SetFontName(QStringLiteral("COURIER"));
  canvas.SetFontSize(FFontSize);

  TEXTMETRIC tm = {};
  if (GetTextMetrics(canvas.Handle(), &tm)) {
    FCellHeight = tm.tmHeight + tm.tmExternalLeading + 3;
    FCellWidth = tm.tmAveCharWidth + 1;
  } else {
    MessageBoxA(Handle(), "Fehler nach GetTextMetrics", "", MB_OK);
    // The record is not filled: keep the cell of the last measurement, or
    // take the default font's cell when there has been none.
    if (FCellWidth <= 0 || FCellHeight <= 0) {
      FCellWidth = kFallbackCellWidth;
      FCellHeight = kFallbackCellHeight;
    }
  }
  FCaretHeight = FCellHeight - 3;
}

// The cell grows with the size: a search for the largest size that fits.
void TTerminalView::FitFont(const std::function<bool(int cellWidth, int cellHeight)>& fits) {
  if (fits(FCellWidth, FCellHeight)) return;
  TCanvas& canvas = FArea.Canvas;
  const int requested = canvas.FontSize();
  if (requested <= kSmallestFittedFontSize) return;
  int best = kSmallestFittedFontSize;
  int low = kSmallestFittedFontSize + 1, high = requested - 1;
  int cellWidth = 0, cellHeight = 0;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (!MeasureCell(canvas, middle, &cellWidth, &cellHeight)) {
      canvas.SetFontSize(requested);  // cannot measure: keep the cell as it is
      return;
    }
    if (fits(cellWidth, cellHeight)) {
      best = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (!MeasureCell(canvas, best, &cellWidth, &cellHeight)) {
    canvas.SetFontSize(requested);
    return;
  }
  FCellWidth = cellWidth;
  FCellHeight = cellHeight;
  FCaretHeight = FCellHeight - 3;
}
