#include "vcl/paint_area.h"

#include "win32/window_handle.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>

namespace {

// The buttons the form tells apart; others are not reported.
bool ButtonOf(Qt::MouseButton qt, TMouseButton* button) {
  switch (qt) {
    case Qt::LeftButton:
      *button = mbLeft;
      return true;
    case Qt::RightButton:
      *button = mbRight;
      return true;
    case Qt::MiddleButton:
      *button = mbMiddle;
      return true;
    default:
      return false;
  }
}

}  // namespace

TPaintArea::TPaintArea(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  // The area stands for the form itself, which holds the keyboard when no
  // control does; a click takes it back from a menu bar in keyboard mode.
  setFocusPolicy(Qt::StrongFocus);
}

HWND TPaintArea::Handle() {
  return win32::ToHwnd(this);
}

bool TPaintArea::Draw(const std::function<void()>& draw, const QRegion& region) {
  if (InPaintEvent()) {
    draw();
    return true;
  }
  // A Draw from inside a pending drawing that has not reached its paint
  // event yet would repaint recursively; refuse it.
  if (!isVisible() || FPendingDraw) return false;
  FPendingDraw = &draw;
  FPendingRan = false;
  if (region.isEmpty())
    repaint();
  else
    repaint(region);
  FPendingDraw = nullptr;
  return FPendingRan;
}

void TPaintArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // A paint of the whole area needs no look at each call.
  const QRegion& region = event->region();
  Canvas.BeginPaint(&painter, (QRegion(rect()) - region).isEmpty() ? QRegion() : region);
  if (FPendingDraw) {
    FPendingRan = true;
    (*FPendingDraw)();
  } else if (OnPaint) {
    OnPaint();
  }
  Canvas.EndPaint();
}

void TPaintArea::mousePressEvent(QMouseEvent* event) {
  TMouseButton button;
  if (OnMouseDown && ButtonOf(event->button(), &button)) {
    const QPoint at = event->position().toPoint();
    OnMouseDown(button, ShiftStateOf(event->modifiers()), at.x(), at.y());
  }
  QWidget::mousePressEvent(event);
}

void TPaintArea::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) {
    const QPoint at = event->position().toPoint();
    OnMouseMove(ShiftStateOf(event->modifiers()), at.x(), at.y());
  }
}

void TPaintArea::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (OnMouseUp && ButtonOf(event->button(), &button)) {
    const QPoint at = event->position().toPoint();
    OnMouseUp(button, ShiftStateOf(event->modifiers()), at.x(), at.y());
  }
}

void TPaintArea::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && OnDblClick) {
    OnDblClick(at.x(), at.y());
  } else {
    // Another button's second press is an ordinary press.
    mousePressEvent(event);
  }
}

void TPaintArea::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (!OnMouseWheel || delta == 0) {
    event->ignore();
    return;
  }
  const QPoint at = event->position().toPoint();
  OnMouseWheel(ShiftStateOf(event->modifiers()), delta, at.x(), at.y());
  event->accept();
}
