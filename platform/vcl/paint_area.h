// The client area of a form: a black widget whose painting goes through one
// OnPaint handler with a TCanvas. Qt paints only inside a paint event, so Draw()
// runs its drawing at once when called inside one and otherwise asks Qt for one
// synchronous repaint that runs exactly that drawing (and not OnPaint). It
// takes the keyboard focus, as a form without controls does.
#pragma once

#include "vcl/canvas.h"

#include <QWidget>

#include <functional>

class TPaintArea : public QWidget {
 public:
  explicit TPaintArea(QWidget* parent = nullptr);

  TCanvas Canvas;
  std::function<void()> OnPaint;

  // Runs draw with Canvas ready to paint. Returns false when the widget cannot
  // paint now (hidden); draw has then not run.
  bool Draw(const std::function<void()>& draw);
  bool InPaintEvent() const { return Canvas.Painter() != nullptr; }
  HWND Handle();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const std::function<void()>* FPendingDraw = nullptr;
  bool FPendingRan = false;  // the pending drawing reached a paint event
};
