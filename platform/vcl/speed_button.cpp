#include "vcl/speed_button.h"

#include <QApplication>
#include <QPalette>

namespace {

// A caption colour set here or inherited from a parent's palette applies to
// every colour group; the disabled group keeps the style's grey so that a
// disabled button still looks disabled.
void KeepDisabledGrey(QPalette& pal) {
  const QPalette style = QApplication::palette();
  for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
    pal.setColor(QPalette::Disabled, role, style.color(QPalette::Disabled, role));
}

}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent, int left, int top, int width, int height,
                           const QString& caption)
    : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setGeometry(left, top, width, height);
  SetCaption(caption);
  QPalette pal = palette();
  KeepDisabledGrey(pal);
  setPalette(pal);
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
  KeepDisabledGrey(pal);
  setPalette(pal);
}
