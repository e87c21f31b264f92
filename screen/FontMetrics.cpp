// TMainForm: the screen font, the cell size taken from its metrics, the caret
// height and, for a screen other than the default, the window's size.
#include "app/MainDlg.h"

namespace {

constexpr int kDefaultFontSize = 8;
constexpr int kDefaultLines = 24;
constexpr int kPanelExtraHeight = 5;
// Height the window's frame, menu and status bar take beyond the screen rows.
constexpr int kFrameHeight = 90;
// A cell for a font that could not be measured (and nothing measured before):
// the size of the default 8-point font, so the screen stays readable.
constexpr int kFallbackCellWidth = 8;
constexpr int kFallbackCellHeight = 13;

}  // namespace

void TMainForm::ApplyFontMetrics() {
  TCanvas& canvas = ClientArea->Canvas;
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

  if (canvas.FontSize() != kDefaultFontSize || FLines > kDefaultLines) {
    FBaseHeight = (FLines + 2) * FCellHeight + kFrameHeight;
    SetFormWidth(82 * FCellWidth);
    SetFormHeight(FBaseHeight);
  } else if (FBaseHeight == 0) {
    FBaseHeight = FormHeight();  // the designed height
  }
  // isVisibleTo: the window itself is not shown yet during construction.
  if (Panel1->isVisibleTo(this)) SetFormHeight(FBaseHeight + kPanelExtraHeight);

  FCaretHeight = FCellHeight - 3;
}
