// Key preview: the form sees every key event of its window before any control
// does, as the toolkit's KeyPreview does. Installed as an application event
// filter; a key event whose target widget lies in the form's window is turned
// into OnKeyDown (virtual-key code and shift state), then, when the stroke
// makes a character, OnKeyPress with its Windows-1252 byte (Enter 0x0D,
// Backspace 0x08, Escape 0x1B, Tab 0x09, Ctrl+letter its control code; a
// character without a Windows-1252 byte makes none), and OnKeyUp on release.
// The event is then consumed, so a focused button never acts on a key. Keys
// for the menu bar while it has the keyboard go to the menu alone.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

constexpr unsigned short VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B,
                         VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;

class TKeyPreview : public QObject {
 public:
  explicit TKeyPreview(QWidget* form);
  ~TKeyPreview() override;

  std::function<void(unsigned short& key, TShiftState shift)> OnKeyDown;
  std::function<void(char& key)> OnKeyPress;
  std::function<void(unsigned short& key, TShiftState shift)> OnKeyUp;

  // The translation on its own, for tests: the virtual-key code of a Qt key
  // and the byte a stroke makes (-1 for none).
  static unsigned short VirtualKey(const QKeyEvent& event);
  static int CharOf(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> FForm;
  // The last key event seen and where, to tell its travel to the parents
  // from a new event.
  const QEvent* FLastEvent = nullptr;
  QEvent::Type FLastType = QEvent::None;
  QPointer<QWidget> FLastTarget;
};
