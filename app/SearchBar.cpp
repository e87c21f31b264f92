#include "app/SearchBar.h"

#include "vcl/colors.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TSearchBar::TSearchBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SearchBar"));
  // Its own face: the labels would otherwise be black on the black window.
  setAutoFillBackground(true);
  setPalette(FacePalette(palette()));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
  Edit = new QLineEdit(this);
  Edit->setObjectName(QStringLiteral("FindEdit"));
  Edit->installEventFilter(this);
  layout->addWidget(Edit, 1);
  MatchCase = new QCheckBox(QStringLiteral("Match case"), this);
  MatchCase->setFocusPolicy(Qt::NoFocus);  // the keys stay with the field
  layout->addWidget(MatchCase);
  Result = new QLabel(this);
  layout->addWidget(Result);
  connect(Edit, &QLineEdit::textEdited, this, [this] { Find(ffNewest); });
  connect(MatchCase, &QCheckBox::toggled, this, [this] { Find(ffNewest); });
}

void TSearchBar::Find(TFindFrom from) {
  const QString text = Edit->text();
  const bool found = text.isEmpty() || (OnFind && OnFind(text, MatchCase->isChecked(), from));
  Result->setText(found ? QString() : QStringLiteral("No match"));
}

bool TSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Edit || event->type() != QEvent::KeyPress)
    return QFrame::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      Find(shift ? ffNewer : ffOlder);
      return true;
    case Qt::Key_Escape:
      if (OnClose) OnClose();
      return true;
    default:
      return false;
  }
}
