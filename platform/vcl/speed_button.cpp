#include "vcl/speed_button.h"

#include <QPalette>

TSpeedButton::TSpeedButton(QWidget* parent, int left, int top, int width, int height,
                           const QString& caption)
    : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setGeometry(left, top, width, height);
  SetCaption(caption);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

void TSpeedButton::SetCaption(const QString& caption) {
  FCaption = caption;
  setText(caption);  // the style shows '&' as the mnemonic, "&&" as '&'
}

void TSpeedButton::SetFontColor(TColor color) {
  FFontColor = color;
  QPalette pal = palette();
  pal.setColor(QPalette::ButtonText, ToQColor(color));
  pal.setColor(QPalette::WindowText, ToQColor(color));
  setPalette(pal);
}
