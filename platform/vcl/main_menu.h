// The form's main menu: a menu bar that hands the keyboard back to the form
// whenever its menus are done with it.
//
// Qt's menu bar takes the keyboard focus while it is driven from the keyboard
// (Alt, a mnemonic) and gives it back, when that ends, to the widget that held
// it before; the form must therefore hold the focus itself (its client area,
// through a focus proxy), or the bar keeps every later key. A menu opened with
// the mouse and cancelled with Escape closes completely here, where Qt would
// leave the bar in keyboard mode with its title highlighted, taking the next
// keys: typing goes on where it was. A menu opened from the keyboard keeps
// Qt's rule (Escape returns to the bar, a second Escape leaves it).
#pragma once

#include <QMenuBar>

class QActionEvent;

class TMainMenu : public QMenuBar {
 public:
  explicit TMainMenu(QWidget* form);

 protected:
  void actionEvent(QActionEvent* event) override;

 private:
  QObject* FMenuKeys;  // watches the keys of each menu; owned by the bar
};
