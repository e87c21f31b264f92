// TMainForm: the screen font, the cell size taken from its metrics, the caret
// height and, for a screen other than the default, the window's size, with
// the font made smaller where that window would not fit the desktop.
#include "app/MainDlg.h"

#include "vcl/work_area.h"

#include <algorithm>

namespace {

constexpr int kPanelExtraHeight = 5;
// Height the window's frame, menu and status bar take beyond the screen rows.
constexpr int kFrameHeight = 90;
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

  const QSize before = size();
  if (canvas.FontSize() != kDefaultFontSize || FLines > kDefaultLines) {
    FitFontToWorkArea();
    FBaseHeight = (FLines + 2) * FCellHeight + kFrameHeight;
    FBaseWidth = 82 * FCellWidth;
    SetFormWidth(FBaseWidth);
    SetFormHeight(FBaseHeight);
  } else if (FBaseHeight == 0) {
    FBaseHeight = FormHeight();  // the designed size
    FBaseWidth = FormWidth();
  }
  if (GutterWidth() > 0) SetFormWidth(FBaseWidth + GutterWidth());
  // isVisibleTo: the window itself is not shown yet during construction.
  FitFieldBars();
  if (size() != before) KeepOnWorkArea(false);

  FCaretHeight = FCellHeight - 3;
}

// The panel adds its 5 pixels, the bars below the screen their height, to
// the height the font gave.
void TMainForm::FitFieldBars() {
  if (FBaseHeight == 0) return;  // before the first ApplyFontMetrics
  const int panel = Panel1->isVisibleTo(this) ? kPanelExtraHeight : 0;
  SetFormHeight(FBaseHeight + panel + FieldBarsHeight());
}

// A window sized by the font must fit the desktop it opens on: a large font
// size would make it many screens wide, or put its title bar and menus above
// the screen. The font then becomes the largest size whose window fits, but
// not smaller than 6 points; the rows stay as set. The window's frame counts
// once it is known (after the window was first shown).
void TMainForm::FitFontToWorkArea() {
  const QRect area = WorkAreaRect(this);
  if (area.isEmpty()) return;
  const QSize frame = frameGeometry().size() - size();
  const int panel = Panel1->isVisibleTo(this) ? kPanelExtraHeight : 0;
  auto fits = [&](int cellWidth, int cellHeight) {
    const int gutter = FTimestamps != 0 ? kGutterColumns * cellWidth : 0;
    return 82 * cellWidth + gutter + frame.width() <= area.width() &&
           (FLines + 2) * cellHeight + kFrameHeight + panel + frame.height() <= area.height();
  };
  if (fits(FCellWidth, FCellHeight)) return;

  TCanvas& canvas = ClientArea->Canvas;
  const int requested = canvas.FontSize();
  if (requested <= kSmallestFittedFontSize) return;
  // The cell grows with the size: search for the largest size that fits.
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
}

// Places the window (its frame) inside the desktop's work area, centred when
// asked. A window larger than the area keeps its left and top edges inside,
// so its title bar and menus stay within reach.
void TMainForm::KeepOnWorkArea(bool centre) {
  const QRect area = WorkAreaRect(this);
  if (area.isEmpty()) return;
  QRect frame = frameGeometry();
  if (centre) frame.moveCenter(area.center());
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  if (frame.topLeft() != pos()) move(frame.topLeft());
}
