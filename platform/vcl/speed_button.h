// A flat button with a caption and a font colour, as the toolkit's speed
// button. It never takes the keyboard focus, so keys stay with the form. A
// caption wider than the button is shown cut in the middle with an ellipsis,
// the whole caption as its tool tip.
#pragma once

#include "vcl/colors.h"

#include <QRect>
#include <QString>
#include <QToolButton>

#include <functional>

class TSpeedButton : public QToolButton {
 public:
  TSpeedButton(QWidget* parent, int left, int top, int width, int height, const QString& caption);

  void SetCaption(const QString& caption);  // '&' marks a mnemonic, "&&" is '&'
  QString Caption() const { return FCaption; }
  void SetFontColor(TColor color);
  TColor FontColor() const { return FFontColor; }
  void Repaint() { repaint(); }
  // The place and size the button was made with.
  QRect Designed() const { return FDesigned; }

  std::function<void()> OnClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowCaption();
  QString FCaption;
  TColor FFontColor = clBlack;
  QRect FDesigned;
};
