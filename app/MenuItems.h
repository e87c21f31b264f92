// Adding the window's menu items: a command item, and a checkable one whose
// check mark belongs to its command. Qt flips a checkable item before it
// reports the click; the flip is undone before the command runs, so that a
// repeated choice changes nothing the command does not change.
#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;

QAction* AddItem(QMenu* menu, const QString& caption, const std::function<void()>& command);
QAction* AddCheckItem(QMenu* menu, const QString& caption, const std::function<void()>& command);
