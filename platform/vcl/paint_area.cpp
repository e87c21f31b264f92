#include "vcl/paint_area.h"

#include "win32/window_handle.h"

#include <QPainter>
#include <QPalette>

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

bool TPaintArea::Draw(const std::function<void()>& draw) {
  if (InPaintEvent()) {
    draw();
    return true;
  }
  // A Draw from inside a pending drawing that has not reached its paint
  // event yet would repaint recursively; refuse it.
  if (!isVisible() || FPendingDraw) return false;
  FPendingDraw = &draw;
  FPendingRan = false;
  repaint();
  FPendingDraw = nullptr;
  return FPendingRan;
}

void TPaintArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Canvas.BeginPaint(&painter);
  if (FPendingDraw) {
    FPendingRan = true;
    (*FPendingDraw)();
  } else if (OnPaint) {
    OnPaint();
  }
  Canvas.EndPaint();
}
