// Key preview as an application event filter. Keys that make a character or
// that a handler took (key set to 0) are consumed; keys with Alt, and the menu
// keys, go on so the menu bar and mnemonics keep working.
#include "vcl/key_preview.h"

#include "vcl/cp1252.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  return shift;
}

// Keys that belong to the menu bar: Alt on its own, Alt with anything, F10.
bool IsMenuKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Alt || event.key() == Qt::Key_AltGr || event.key() == Qt::Key_F10 ||
         event.key() == Qt::Key_Meta || (event.modifiers() & Qt::AltModifier);
}

}  // namespace

TKeyPreview::TKeyPreview(QWidget* form) : QObject(form), FForm(form) {
  qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() {
  if (qApp) qApp->removeEventFilter(this);
}

unsigned short TKeyPreview::VirtualKey(const QKeyEvent& event) {
  const int key = event.key();
  if (event.modifiers() & Qt::KeypadModifier && key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<unsigned short>(VK_NUMPAD0 + (key - Qt::Key_0));
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<unsigned short>(key);  // Qt's codes are the ASCII upper case
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<unsigned short>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Clear:
      return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Print:
      return VK_SNAPSHOT;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Meta:
      return VK_LWIN;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    case Qt::Key_Semicolon:
      return VK_OEM_1;
    case Qt::Key_Equal:
      return VK_OEM_PLUS;
    case Qt::Key_Comma:
      return VK_OEM_COMMA;
    case Qt::Key_Minus:
      return VK_OEM_MINUS;
    case Qt::Key_Period:
      return VK_OEM_PERIOD;
    case Qt::Key_Slash:
      return VK_OEM_2;
    case Qt::Key_QuoteLeft:
      return VK_OEM_3;
    case Qt::Key_BracketLeft:
      return VK_OEM_4;
    case Qt::Key_Backslash:
      return VK_OEM_5;
    case Qt::Key_BracketRight:
      return VK_OEM_6;
    case Qt::Key_Apostrophe:
      return VK_OEM_7;
    default:
      return 0;
  }
}

int TKeyPreview::CharOf(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 0x09;
    case Qt::Key_Delete:
      return -1;  // a key, not a character
    default:
      break;
  }
  if (mods & Qt::AltModifier) return -1;  // menu mnemonics
  if (mods & Qt::ControlModifier) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    switch (key) {
      case Qt::Key_BracketLeft:
        return 0x1B;
      case Qt::Key_Backslash:
        return 0x1C;
      case Qt::Key_BracketRight:
        return 0x1D;
      default:
        return -1;
    }
  }
  const QString text = event.text();
  if (text.isEmpty()) return -1;
  const char32_t ch = text.toUcs4().value(0);
  if (ch == 0x7F) return -1;
  return UnicodeToCp1252(ch);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !FForm || widget->window() != FForm->window()) return false;
  auto* key = static_cast<QKeyEvent*>(event);

  // An event the form did not take travels on to the parents of its target;
  // the filter sees it again there and must not report it twice.
  const bool repeat = event == FLastEvent && type == FLastType && FLastTarget &&
                      widget == FLastTarget->parentWidget();
  FLastEvent = event;
  FLastType = type;
  FLastTarget = widget;
  if (repeat) return false;
  // The menu bar holds the focus only while it is driven from the keyboard
  // (after Alt or F10): its arrows, Enter and Escape are the menu's own.
  if (qobject_cast<QMenuBar*>(widget)) return false;

  switch (type) {
    case QEvent::ShortcutOverride:
      // Claim the keys the form takes, so no shortcut acts on them (Tab
      // included, before focus handling sees it).
      if (IsMenuKey(*key)) return false;
      event->accept();
      return true;
    case QEvent::KeyPress: {
      unsigned short vk = VirtualKey(*key);
      if (OnKeyDown) OnKeyDown(vk, ShiftOf(key->modifiers()));
      const int ch = CharOf(*key);
      if (ch >= 0) {
        char c = static_cast<char>(ch);
        if (OnKeyPress) OnKeyPress(c);
        return true;
      }
      return vk == 0 || !IsMenuKey(*key);
    }
    case QEvent::KeyRelease: {
      unsigned short vk = VirtualKey(*key);
      if (OnKeyUp) OnKeyUp(vk, ShiftOf(key->modifiers()));
      return vk == 0 || !IsMenuKey(*key);
    }
    default:
      return false;
  }
}
