// Key preview as an application event filter. Keys that make a character or
// that a handler took (key set to 0) are consumed, the latter without making
// their character; keys with Alt, and the menu keys, go on so the menu bar
// and mnemonics keep working.
#include "vcl/key_preview.h"

#include "win32/cp1252.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  return shift;
}

namespace {

// Keys that belong to the menu bar: Alt on its own, Alt with anything, F10.
bool IsMenuKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Alt || event.key() == Qt::Key_AltGr || event.key() == Qt::Key_F10 ||
         event.key() == Qt::Key_Meta || (event.modifiers() & Qt::AltModifier);
}

// Qt's keys and their virtual-key codes, besides the ranges of letters, digits,
// keypad digits and function keys.
constexpr struct {
  int key;
  unsigned short vk;
} kVirtualKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},       {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},       {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},          {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},       {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},           {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},         {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},    {Qt::Key_Plus, VK_OEM_PLUS},  // the same key with Shift
    {Qt::Key_Comma, VK_OEM_COMMA},   {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},   {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},   {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
};

}  // namespace

TKeyPreview::TKeyPreview(QWidget* form) : QObject(form), FForm(form) {
  qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() {
  if (qApp) qApp->removeEventFilter(this);
}

unsigned short TKeyPreview::VirtualKey(const QKeyEvent& event) {
  const int key = event.key();
  if (event.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return static_cast<unsigned short>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk:
        return VK_MULTIPLY;
      case Qt::Key_Plus:
        return VK_ADD;
      case Qt::Key_Minus:
        return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return VK_DECIMAL;
      case Qt::Key_Slash:
        return VK_DIVIDE;
      default:
        break;
    }
  }
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<unsigned short>(key);  // Qt's codes are the ASCII upper case
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<unsigned short>(VK_F1 + (key - Qt::Key_F1));
  for (const auto& entry : kVirtualKeys) {
    if (entry.key == key) return entry.vk;
  }
  return 0;
}

int TKeyPreview::CharOf(const QKeyEvent& event) {
  const int ch = WideCharOf(event);
  return ch < 0 ? -1 : UnicodeToCp1252(static_cast<char32_t>(ch));
}

int TKeyPreview::XtermControlOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods != Qt::ControlModifier) return -1;
  switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_2:
    case Qt::Key_At:
      return 0x00;
    case Qt::Key_3:
      return 0x1B;
    case Qt::Key_4:
      return 0x1C;
    case Qt::Key_5:
      return 0x1D;
    case Qt::Key_6:
    case Qt::Key_AsciiCircum:
      return 0x1E;
    case Qt::Key_7:
    case Qt::Key_Slash:
    case Qt::Key_Underscore:
      return 0x1F;
    case Qt::Key_8:
      return 0x7F;
    default:
      return -1;
  }
}

int TKeyPreview::AltCharOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Shift || key == Qt::Key_Control)
    return -1;
  if (event.modifiers() & Qt::ControlModifier) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    const int control = XtermControlOf(event);
    if (control >= 0) return control;
  }
  const QString text = event.text();
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F)
    return static_cast<int>(text.toUcs4().value(0));
  // No text with Alt held: the key's own character, a letter in the case
  // Shift gives it.
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return (event.modifiers() & Qt::ShiftModifier) ? key : key - Qt::Key_A + 'a';
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return key;
  return -1;
}

int TKeyPreview::WideCharOf(const QKeyEvent& event) {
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
  return static_cast<int>(ch);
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
  if (OnOwnKeys && OnOwnKeys(widget)) return false;
  // The menu bar holds the focus only while it is driven from the keyboard
  // (after Alt or F10): its arrows, Enter and Escape are the menu's own.
  if (qobject_cast<QMenuBar*>(widget)) return false;
  const bool altTyped = AltKeysTyped && AltKeysTyped();
  const bool menuKey = IsMenuKey(*key) && !altTyped;

  switch (type) {
    case QEvent::ShortcutOverride:
      // Claim the keys the form takes, so no shortcut acts on them (Tab
      // included, before focus handling sees it).
      if (menuKey) return false;
      event->accept();
      return true;
    case QEvent::KeyPress: {
      const unsigned short pressed = VirtualKey(*key);
      unsigned short vk = pressed;
      TShiftState shift = ShiftStateOf(key->modifiers());
      if (key->key() == Qt::Key_Enter) shift |= ssKeypad;
      if (OnKeyDown) OnKeyDown(vk, shift);
      // A key OnKeyDown took (its code set to 0) makes no character.
      const bool taken = pressed != 0 && vk == 0;
      if (altTyped && (key->modifiers() & Qt::AltModifier)) {
        const int alt = taken ? -1 : AltCharOf(*key);
        if (alt >= 0 && OnAltChar) OnAltChar(static_cast<char32_t>(alt));
        return true;
      }
      int wide = taken ? -1 : WideCharOf(*key);
      if (wide < 0 && !taken && altTyped) wide = XtermControlOf(*key);
      if (wide >= 0 && OnWideChar && OnWideChar(static_cast<char32_t>(wide))) return true;
      const int ch = wide < 0 ? -1 : UnicodeToCp1252(static_cast<char32_t>(wide));
      if (ch >= 0) {
        char c = static_cast<char>(ch);
        if (OnKeyPress) OnKeyPress(c);
        return true;
      }
      return vk == 0 || !menuKey;
    }
    case QEvent::KeyRelease: {
      unsigned short vk = VirtualKey(*key);
      if (OnKeyUp) OnKeyUp(vk, ShiftStateOf(key->modifiers()));
      return vk == 0 || !menuKey;
    }
    default:
      return false;
  }
}
