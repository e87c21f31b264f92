// The window's size and place: the screen font measured by the view, the
// window sized for a screen other than the default (the font made smaller
// where that window would not fit the desktop), the button panel, the bars
// and the plot below the screen and the timestamps gutter added, and the window kept on
// the desktop. The window can be resized: the screen's columns and rows then
// follow its size in whole cells, counted from the size the font last gave
// the window (the base) and the screen it was given for.
#include "app/MainDlg.h"

#include "vcl/work_area.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kPanelExtraHeight = 5;
// Height the window's frame, menu and status bar take beyond the screen rows.
constexpr int kFrameHeight = 90;
// The font sizes zoom goes between.
constexpr int kSmallestZoom = 6;
constexpr int kLargestZoom = 72;

}  // namespace

void TMainForm::ApplyFontMetrics() {
  FView.MeasureFont();
  // An activation measures the same font again: the window stays as the
  // user sized it.
  if (FBaseWidth != 0 && QSize(FCellWidth, FCellHeight) == FBaseCell &&
      ClientArea->Canvas.FontSize() == FBaseFontSize)
    return;

  const QSize before = size();
  const int columns = FView.FColumns;
  if (FDesignSize.isEmpty()) FDesignSize = size();
  if (ClientArea->Canvas.FontSize() != kDefaultFontSize || FLines > kDefaultLines ||
      columns != kDefaultColumns) {
    FitFontToWorkArea();
    FBaseHeight = (FLines + 2) * FCellHeight + kFrameHeight;
    FBaseWidth = (columns + 2) * FCellWidth;
  } else {
    FBaseHeight = FDesignSize.height();
    FBaseWidth = FDesignSize.width();
  }
  FBaseColumns = columns;
  FBaseLines = FLines;
  FBaseCell = QSize(FCellWidth, FCellHeight);
  FBaseFontSize = ClientArea->Canvas.FontSize();
  // isVisibleTo (in FormSizeFor): the window itself is not shown yet during
  // construction.
  SetFormSize(FormSizeFor(columns, FLines));
  FitFieldBars();
  if (size() != before) KeepOnWorkArea(false);
}

// One resize, so the screen never takes the size of a window half resized;
// then the screen fits what the desktop gave (a maximised window stays so).
void TMainForm::SetFormSize(QSize size) {
  FSettingSize = true;
  resize(size);
  FSettingSize = false;
  UpdateMinimumSize();
  FitScreenToWindow();
}

// A step goes on to the next size whose cell differs: neighbouring sizes of
// a font often measure alike, and a zoom that shows nothing looks broken.
void TMainForm::Zoom(int step) {
  const int before = FFontSize;
  if (step == 0) {
    FFontSize = kDefaultFontSize;
  } else {
    const QSize cell(FCellWidth, FCellHeight);
    for (int size = FFontSize + step; size >= kSmallestZoom && size <= kLargestZoom; size += step) {
      FFontSize = size;
      FView.MeasureFont();
      if (QSize(FCellWidth, FCellHeight) != cell) break;
    }
  }
  if (FFontSize == before) return;
  FFontChosen = true;
  ApplyFontMetrics();
  PaintScreen();
  ClientArea->update();
}

// The window's size for a screen of columns by rows at the current font.
QSize TMainForm::FormSizeFor(int columns, int rows) const {
  const int panel = Panel1->isVisibleTo(this) ? kPanelExtraHeight : 0;
  const int plot = PlotItem != nullptr ? PlotItem->PaneHeight() : 0;
  return {FBaseWidth + (columns - FBaseColumns) * FCellWidth + FView.GutterWidth(),
          FBaseHeight + (rows - FBaseLines) * FCellHeight + panel + FieldBars->Height() + plot};
}

void TMainForm::UpdateMinimumSize() {
  if (FBaseWidth == 0 || FCellWidth <= 0) return;
  setMinimumSize(FormSizeFor(kMinColumns, std::min(kMinLines, FBaseLines)).expandedTo(QSize(1, 1)));
}

// Whole cells only: a part of a cell left over stays black beyond the last
// column and row. A hidden window (during construction) keeps the screen the
// settings gave.
bool TMainForm::FitScreenToWindow() {
  if (FSettingSize || !isVisible() || FBaseWidth == 0 || FCellWidth <= 0 || FCellHeight <= 0)
    return false;
  const QSize base = FormSizeFor(FBaseColumns, FBaseLines);
  const auto cells = [](int extra, int cell) {
    return extra >= 0 ? extra / cell : -((-extra + cell - 1) / cell);
  };
  const int columns = std::clamp(FBaseColumns + cells(width() - base.width(), FCellWidth),
                                 kMinColumns, kMaxColumns);
  const int rows = std::clamp(FBaseLines + cells(height() - base.height(), FCellHeight),
                              std::min(kMinLines, FBaseLines), kMaxLines);
  if (columns == FView.FColumns && rows == FLines) return false;
  FView.Resize(columns, rows);
  return true;
}

void TMainForm::ResetScreenSize() {
  if (isMaximized() || isFullScreen()) showNormal();
  FView.Resize(kDefaultColumns, kDefaultLines);
  FUserSized = true;
  // The window as the font gives it for that screen: as designed at the
  // default font.
  FBaseCell = QSize();
  ApplyFontMetrics();
}

// Only a size the user gave the window is saved: not one the desktop forced
// on it at start, nor one the program on the board asked for.
void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (FitScreenToWindow() && event->spontaneous() && isVisible()) FUserSized = true;
}

// The panel adds its 5 pixels, the bars and the plot below the screen their
// height, to the height the font gave.
void TMainForm::FitFieldBars() {
  if (FBaseHeight == 0) return;  // before the first ApplyFontMetrics
  // The plot takes what the desktop leaves beside the screen and the bars.
  if (PlotItem != nullptr)
    PlotItem->FitHeight(FormSizeFor(FView.FColumns, FLines).height() - PlotItem->PaneHeight());
  SetFormSize(QSize(width(), FormSizeFor(FView.FColumns, FLines).height()));
}

void TMainForm::FitGutter() {
  if (FBaseWidth == 0) return;  // before the first ApplyFontMetrics
  SetFormSize(QSize(FormSizeFor(FView.FColumns, FLines).width(), height()));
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
    return (FView.FColumns + 2) * cellWidth + gutter + frame.width() <= area.width() &&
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
  resize(width, height());
}
void TMainForm::SetFormHeight(int height) {
  resize(width(), height);
}
