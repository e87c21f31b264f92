/*
 * Appends items to a menu, each connected to its own copy of the command, which runs when the item
 * is triggered.
 */
#include "app/MenuItems.h"

#include <QAction>
#include <QMenu>

QAction* AddItem(QMenu* menu, const QString& caption, const std::function<void()>& command) {
  QAction* action = menu->addAction(caption);
  QObject::connect(action, &QAction::triggered, menu, [command] { command(); });
  return action;
}

QAction* AddCheckItem(QMenu* menu, const QString& caption, const std::function<void()>& command) {
  QAction* action = menu->addAction(caption);
  action->setCheckable(true);
  QObject::connect(action, &QAction::triggered, menu, [action, command](bool checked) {
    // setChecked emits toggled, not triggered, so undoing the flip does not enter this handler
    // again.
    action->setChecked(!checked);
    command();
  });
  return action;
}
