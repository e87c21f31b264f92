// The window's size and place: the screen font measured by the view, the
// window sized for a screen other than the default (the font made smaller
// where that window would not fit the desktop), the button panel, the bars
// below the screen and the timestamps gutter added, and the window kept on
// the desktop.
#include "app/MainDlg.h"

#include "vcl/work_area.h"

#include <algorithm>

namespace {

constexpr int kPanelExtraHeight = 5;
// Height the window's frame, menu and status bar take beyond the screen rows.
constexpr int kFrameHeight = 90;

}  // namespace

void TMainForm::ApplyFontMetrics() {
  FView.MeasureFont();

  const QSize before = size();
  if (ClientArea->Canvas.FontSize() != kDefaultFontSize || FLines > kDefaultLines) {
    FitFontToWorkArea();
    FBaseHeight = (FLines + 2) * FCellHeight + kFrameHeight;
    FBaseWidth = 82 * FCellWidth;
    SetFormWidth(FBaseWidth);
    SetFormHeight(FBaseHeight);
  } else if (FBaseHeight == 0) {
    FBaseHeight = FormHeight();  // the designed size
    FBaseWidth = FormWidth();
  }
  if (FView.GutterWidth() > 0) SetFormWidth(FBaseWidth + FView.GutterWidth());
  // isVisibleTo: the window itself is not shown yet during construction.
  FitFieldBars();
  if (size() != before) KeepOnWorkArea(false);
}

// The panel adds its 5 pixels, the bars below the screen their height, to
// the height the font gave.
void TMainForm::FitFieldBars() {
  if (FBaseHeight == 0) return;  // before the first ApplyFontMetrics
  const int panel = Panel1->isVisibleTo(this) ? kPanelExtraHeight : 0;
  SetFormHeight(FBaseHeight + panel + FieldBars->Height());
}

void TMainForm::FitGutter() {
  if (FBaseWidth == 0) return;  // before the first ApplyFontMetrics
  SetFormWidth(FBaseWidth + FView.GutterWidth());
  KeepOnWorkArea(false);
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
  FView.FitFont([&](int cellWidth, int cellHeight) {
    const int gutter = FView.FTimestamps != 0 ? kGutterColumns * cellWidth : 0;
    return 82 * cellWidth + gutter + frame.width() <= area.width() &&
           (FLines + 2) * cellHeight + kFrameHeight + panel + frame.height() <= area.height();
  });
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

int TMainForm::FormWidth() const {
  return width();
}
int TMainForm::FormHeight() const {
  return height();
}
void TMainForm::SetFormWidth(int width) {
  setFixedSize(width, height());
}
void TMainForm::SetFormHeight(int height) {
  setFixedSize(width(), height);
}
