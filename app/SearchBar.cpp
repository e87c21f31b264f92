/*
 * Turns edits and keys in the find field into calls of Find, which asks OnFind and shows the
 * outcome in the label. An edit or a toggled check box starts again from the newest row, while the
 * keys caught in eventFilter step from match to match.
 */
#include "app/SearchBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TSearchBar::TSearchBar(QWidget* parent)
    : TFieldBar(parent, QStringLiteral("SearchBar"), QStringLiteral("Find:"),
                QStringLiteral("FindEdit")) {
  MatchCase = new QCheckBox(QStringLiteral("Match case"), this);
  MatchCase->setFocusPolicy(Qt::NoFocus);  // the keys stay with the field
  Row->addWidget(MatchCase);
  Result = new QLabel(this);
  Row->addWidget(Result);
  connect(Edit, &QLineEdit::textEdited, this, [this] { Find(ffNewest); });
  connect(MatchCase, &QCheckBox::toggled, this, [this] { Find(ffNewest); });
}

void TSearchBar::Find(TFindFrom from) {
  const QString text = Edit->text();
  // An empty field counts as found and OnFind is not called; a text with no OnFind set reads "No
  // match".
  const bool found = text.isEmpty() || (OnFind && OnFind(text, MatchCase->isChecked(), from));
  Result->setText(found ? QString() : QStringLiteral("No match"));
}

bool TSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Edit || event->type() != QEvent::KeyPress)
    return TFieldBar::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      Find(shift ? ffNewer : ffOlder);
      // True keeps the key from the field; the false below lets the field edit as usual.
      return true;
    case Qt::Key_Escape:
      if (OnClose) OnClose();
      return true;
    default:
      return false;
  }
}
