// Key preview: the form sees every key event of its window before any control
// does, as the toolkit's KeyPreview does. Installed as an application event
// filter; a key event whose target widget lies in the form's window is turned
// into OnKeyDown (virtual-key code and shift state), then, when the stroke
// makes a character and OnKeyDown did not take the key (by setting its code
// to 0), OnWideChar with the character as Unicode, and when that does not
// take it, OnKeyPress with its Windows-1252 byte (Enter 0x0D,
// Backspace 0x08, Escape 0x1B, Tab 0x09, Ctrl+letter its control code; a
// character without a Windows-1252 byte makes none), and OnKeyUp on release.
// The event is then consumed, so a focused button never acts on a key. Keys
// for the menu bar while it has the keyboard go to the menu alone.
//
// While AltKeysTyped says so (a terminal program on the other end reads Alt
// as Meta), Alt with a key, Alt alone and F10 belong to the form, not the
// menu bar: the key goes to OnKeyDown, and the character it makes without
// Alt to OnAltChar. OnWideChar then also hears the control codes xterm gives
// Ctrl+Space, Ctrl+2 to Ctrl+8 and Ctrl+/.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// ssKeypad marks the keypad's Enter, the one keypad key whose virtual-key
// code it shares with another key.
enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssKeypad = 8 };
using TShiftState = unsigned;

// The shift state of the toolkit's modifiers, for key and mouse events.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

// Virtual-key codes. Letters and digits are their ASCII upper-case codes.
constexpr unsigned short VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
                         VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
                         VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                         VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                         VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C,
                         VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_APPS = 0x5D,
                         VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
                         VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_NUMLOCK = 0x90,
                         VK_SCROLL = 0x91;
// The punctuation keys, named by where they sit on a US keyboard.
constexpr unsigned short VK_OEM_1 = 0xBA;       // ;
constexpr unsigned short VK_OEM_PLUS = 0xBB;    // =
constexpr unsigned short VK_OEM_COMMA = 0xBC;   // ,
constexpr unsigned short VK_OEM_MINUS = 0xBD;   // -
constexpr unsigned short VK_OEM_PERIOD = 0xBE;  // .
constexpr unsigned short VK_OEM_2 = 0xBF;       // /
constexpr unsigned short VK_OEM_3 = 0xC0;       // `
constexpr unsigned short VK_OEM_4 = 0xDB;       // [
constexpr unsigned short VK_OEM_5 = 0xDC;       // backslash
constexpr unsigned short VK_OEM_6 = 0xDD;       // ]
constexpr unsigned short VK_OEM_7 = 0xDE;       // '

class TKeyPreview : public QObject {
 public:
  explicit TKeyPreview(QWidget* form);
  ~TKeyPreview() override;

  std::function<void(unsigned short& key, TShiftState shift)> OnKeyDown;
  std::function<void(char& key)> OnKeyPress;
  // The same control codes, other characters as Unicode; true when taken.
  std::function<bool(char32_t key)> OnWideChar;
  std::function<void(unsigned short& key, TShiftState shift)> OnKeyUp;
  // True for a widget of the window that takes its own keys (a text field):
  // its key events, and their travel to its parents, are left to it.
  std::function<bool(QWidget* target)> OnOwnKeys;
  std::function<bool()> AltKeysTyped;
  // A character typed with Alt held; true when taken.
  std::function<bool(char32_t key)> OnAltChar;

  // The translation on its own, for tests: the virtual-key code of a Qt key
  // and the byte a stroke makes (-1 for none).
  static unsigned short VirtualKey(const QKeyEvent& event);
  static int CharOf(const QKeyEvent& event);
  static int WideCharOf(const QKeyEvent& event);
  // The control code xterm sends for Ctrl with Space, 2 to 8 or /; -1 else.
  static int XtermControlOf(const QKeyEvent& event);
  // The character a stroke makes with Alt left out; -1 for none.
  static int AltCharOf(const QKeyEvent& event);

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
