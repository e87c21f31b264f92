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

// Below this contrast a caption can hardly be told from its face (WCAG's
// least for the parts of a control). The light face's yellow is 1.07:1; its
// red (3.5:1) and black stay on the designed face.
constexpr double kLeastContrast = 3.0;

}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent, int left, int top, int width, int height,
                           const QString& caption)
    : QToolButton(parent), FDesigned(left, top, width, height) {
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

// A colour too light for the face (the yellow of a running transfer) is shown
// on a black face instead, where it reads; the caption's colour stays.
void TSpeedButton::SetFontColor(TColor color) {
  FFontColor = color;
  const QColor text = ToQColor(color);
  const QColor face =
      (parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette())
          .color(QPalette::Button);
  QPalette pal = palette();
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Button,
               ContrastRatio(text, face) < kLeastContrast ? QColor(Qt::black) : face);
  KeepDisabledGrey(pal);
  setPalette(pal);
}
