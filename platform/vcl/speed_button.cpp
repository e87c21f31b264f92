#include "vcl/speed_button.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <algorithm>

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
  ShowCaption();
}

void TSpeedButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  ShowCaption();
}

// The style shows '&' as the mnemonic, "&&" as '&'; the cut keeps both ends
// (what the button does, and the end of a file name).
void TSpeedButton::ShowCaption() {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.text = FCaption;
  const int frame =
      style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), this).width();
  const QFontMetrics fm(font());
  // The style keeps a blank's width free on either side of the text.
  const int room = std::max(0, width() - frame - 2 * fm.horizontalAdvance(QLatin1Char(' ')));
  // A caption that fits inside the button's border is shown whole even when
  // it eats into those blanks: the panel's narrow buttons ("Echo" in 38
  // pixels) were designed that way.
  const int inside = std::max(0, width() - 4);
  const QString shown = fm.size(Qt::TextShowMnemonic, FCaption).width() <= inside
                            ? FCaption
                            : fm.elidedText(FCaption, Qt::ElideMiddle, room, Qt::TextShowMnemonic);
  setText(shown);
  setToolTip(shown == FCaption
                 ? QString()
                 : QString(FCaption).replace(QStringLiteral("&&"), QStringLiteral("&")));
}

void TSpeedButton::SetFontColor(TColor color) {
  FFontColor = color;
  QPalette pal = palette();
  pal.setColor(QPalette::ButtonText, ToQColor(color));
  pal.setColor(QPalette::WindowText, ToQColor(color));
  KeepDisabledGrey(pal);
  setPalette(pal);
}
