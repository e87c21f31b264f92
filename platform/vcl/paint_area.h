// The client area of a form: a black widget whose painting goes through one
// OnPaint handler with a TCanvas. Qt paints only inside a paint event, so Draw()
// runs its drawing at once when called inside one and otherwise asks Qt for one
// synchronous repaint that runs exactly that drawing (and not OnPaint). It
// takes the keyboard focus, as a form without controls does.
//
// The mouse reaches the form through the toolkit's mouse events, in client
// coordinates: OnMouseDown and OnMouseUp with the button, OnMouseMove while a
// button is held, OnDblClick in place of the second press of a double click
// (with where it was), and OnMouseWheel with the turn in the toolkit's units
// (120 a notch, positive away from the user) and where the pointer is.
#pragma once

#include "vcl/canvas.h"
#include "vcl/key_preview.h"

#include <QWidget>

#include <functional>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

class TPaintArea : public QWidget {
 public:
  explicit TPaintArea(QWidget* parent = nullptr);

  TCanvas Canvas;
  std::function<void()> OnPaint;
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
  std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
  std::function<void(int x, int y)> OnDblClick;
  std::function<void(TShiftState shift, int wheelDelta, int x, int y)> OnMouseWheel;

  // Runs draw with Canvas ready to paint. Returns false when the widget cannot
  // paint now (hidden); draw has then not run. With a region, only that part
  // of the widget is painted (and the canvas leaves out what lies outside).
  bool Draw(const std::function<void()>& draw, const QRegion& region = QRegion());
  bool InPaintEvent() const { return Canvas.Painter() != nullptr; }
  HWND Handle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const std::function<void()>* FPendingDraw = nullptr;
  bool FPendingRan = false;  // the pending drawing reached a paint event
};
