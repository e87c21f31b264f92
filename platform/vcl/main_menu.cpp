#include "vcl/main_menu.h"

#include <QAction>
#include <QActionEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Escape in a menu that the mouse opened closes it without handing the
// keyboard to the bar. The bar holds the focus exactly while it is driven from
// the keyboard, so a menu open while it lacks the focus came from the mouse.
class EscapeLeavesMenu : public QObject {
 public:
  explicit EscapeLeavesMenu(QMenuBar* bar) : QObject(bar), FBar(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || FBar->hasFocus()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    static_cast<QMenu*>(watched)->hide();
    return true;
  }

 private:
  QMenuBar* FBar;
};

}  // namespace

TMainMenu::TMainMenu(QWidget* form) : QMenuBar(form), FMenuKeys(new EscapeLeavesMenu(this)) {}

void TMainMenu::actionEvent(QActionEvent* event) {
  QMenuBar::actionEvent(event);
  if (event->type() != QEvent::ActionAdded) return;
  if (QMenu* menu = event->action()->menu<QMenu*>()) menu->installEventFilter(FMenuKeys);
}
