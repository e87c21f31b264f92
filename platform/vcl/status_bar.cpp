/*
 * Lays out a row of panels, paints them and answers for their tool tips. PanelRect works the
 * geometry out afresh at each call, and painting, text cutting and hints all rest on it, so they
 * agree after a resize or a change of panels. Owner-drawn panels go to OnDrawPanel, which must
 * draw while the canvas is open inside paintEvent.
 */
#include "vcl/status_bar.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

namespace {
constexpr int kBarHeight = 19;
constexpr int kTextMargin = 4;
}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kBarHeight);
  // "MS Sans Serif" is rarely installed; the sans-serif hint picks the
  // desktop's plain face at the same pixel height.
  Canvas.SetFontName(QStringLiteral("MS Sans Serif"));
  Canvas.SetFontPixelHeight(11);
  Canvas.SetFontColor(clRed);
  Canvas.SetBrushColor(clBtnFace);
}

// Index is taken before the push, so it is the panel's position from 0, which painting and HintAt
// hand back to PanelRect. update() only schedules a paint, so fields the caller sets at once
// through the returned reference still show in it.
TStatusPanel& TStatusBar::AddPanel(int width, TAlignment alignment, TStatusPanelStyle style,
                                   const QString& text) {
  TStatusPanel panel;
  panel.Index = PanelCount();
  panel.Width = width;
  panel.Alignment = alignment;
  panel.Style = style;
  panel.Text = text;
  FPanels.push_back(panel);
  update();
  return FPanels.back();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) return;
  TStatusPanel& panel = FPanels[static_cast<std::size_t>(index)];
  // An unchanged text causes no repaint, so callers may set it as often as they like.
  if (panel.Text == text) return;
  panel.Text = text;
  update();
}

QRect TStatusBar::PanelRect(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  // The room the bar lacks for every panel at its Width is taken from the
  // panels that may shrink, first to last, down to their MinWidth.
  int needed = 0;
  for (const TStatusPanel& panel : FPanels) needed += panel.Width;
  // Say the bar is 300 wide with panels of 100 (MinWidth 60), 150 (MinWidth 0) and 120 (MinWidth
  // 50): 70 is lacking, the first gives 40, the second nothing, the third 30, and the widths
  // become 60, 150 and 90.
  int lacking = std::max(0, needed - this->width());
  std::vector<int> widths;
  for (const TStatusPanel& panel : FPanels) {
    int width = panel.Width;
    if (panel.MinWidth > 0 && lacking > 0) {
      // The inner max keeps a panel whose Width is already below its MinWidth from giving a
      // negative amount, which would widen it.
      const int given = std::min(lacking, std::max(0, width - panel.MinWidth));
      width -= given;
      lacking -= given;
    }
    widths.push_back(width);
  }
  int left = 0;
  for (int i = 0; i < index; ++i) left += widths[static_cast<std::size_t>(i)];
  // The last panel takes whatever is left, so it grows with a wide bar, and gets 0 when the others
  // already fill it.
  const bool last = index == PanelCount() - 1;
  const int width =
      last ? std::max(0, this->width() - left) : widths[static_cast<std::size_t>(index)];
  return QRect(left, 0, width, height());
}

// The text area of a panel: inside its frame, less the margins.
static QRect TextRect(const QRect& cell) {
  // These insets must match those in paintEvent, or the cut text would not fit where it is drawn.
  // They take 12 pixels off the width: a cell of 100 leaves 88 for text.
  return cell.adjusted(0, 1, -2, 0)
      .adjusted(1, 1, -1, -1)
      .adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString TStatusBar::ShownText(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  const QFontMetrics fm(Canvas.Font());
  return fm.elidedText(FPanels[static_cast<std::size_t>(index)].Text, Qt::ElideMiddle,
                       std::max(0, TextRect(PanelRect(index)).width()));
}

QString TStatusBar::HintAt(const QPoint& at) const {
  for (const TStatusPanel& panel : FPanels) {
    if (!PanelRect(panel.Index).contains(at)) continue;
    // What an owner-drawn panel shows is up to its handler, so comparing its Text with the cut
    // text would tell nothing.
    if (panel.Style == psOwnerDraw) return panel.Hint;
    return ShownText(panel.Index) != panel.Text ? panel.Text : QString();
  }
  return {};
}

bool TStatusBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString hint = HintAt(help->pos());
    // An empty hint also takes away a tip still showing from a neighbouring panel.
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, this);
    return true;
  }
  return QWidget::event(event);
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(clBtnFace));
  Canvas.BeginPaint(&painter);
  for (TStatusPanel& panel : FPanels) {
    const QRect cell = PanelRect(panel.Index);
    if (cell.isEmpty()) continue;
    // A sunken frame around each panel, with a pixel of gap to the next one.
    const QRect frame = cell.adjusted(0, 1, -2, 0);
    qDrawShadeRect(&painter, frame, palette(), true, 1);
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    // The clip keeps a long text or a handler's drawing off the frame; restore lifts it, with the
    // pen and font, before the next panel.
    painter.save();
    painter.setClipRect(inner);
    if (panel.Style == psOwnerDraw) {
      // The canvas is shared by all panels, so a brush colour left by an earlier handler is reset
      // here.
      Canvas.SetBrushColor(clBtnFace);
      if (OnDrawPanel) OnDrawPanel(this, panel, inner);
    } else {
      Qt::Alignment align = Qt::AlignVCenter;
      switch (panel.Alignment) {
        case taLeftJustify:
          align |= Qt::AlignLeft;
          break;
        case taRightJustify:
          align |= Qt::AlignRight;
          break;
        case taCenter:
          align |= Qt::AlignHCenter;
          break;
      }
      // ShownText measures with this same font; another one here would make the cut wrong.
      painter.setFont(Canvas.Font());
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(inner.adjusted(kTextMargin, 0, -kTextMargin, 0), align,
                       ShownText(panel.Index));
    }
    painter.restore();
  }
  Canvas.EndPaint();
}
