/*
 * Builds a menu from a flat list of kinds and values, and turns a click into a change of the
 * port's line settings, the session's Enter choice or the view's implicit CR. An item carries its
 * kind and value packed into one integer, which the refresh unpacks to set the marks. The menu
 * keeps no copy of a setting: a click changes it at its owner, and CheckLineItems then reads it
 * back from there.
 */
#include "app/LineMenu.h"

#include "app/MainDlg.h"

#include <QAction>
#include <QKeySequence>

#include <cstdio>
#include <string>
#include <vector>

namespace {

enum TLineItemKind : int {
  liDataBits,
  liParity,
  liStopBits,
  liXonXoff,
  liCtsFlow,
  liEnter,
  liImplicitCR,
  liBreak,
  liSeparator,
};

struct TLineItem {
  TLineItemKind kind;
  int value;
  std::string caption;
};

std::string EnterCaption(TEnterSends enter) {
  switch (enter) {
    case esLF:
      return "Enter sends LF";
    case esCRLF:
      return "Enter sends CR LF";
    default:
      return "Enter sends CR";
  }
}

// The menu in its order.
std::vector<TLineItem> LineItems() {
  std::vector<TLineItem> items;
  for (BYTE bits : kDataBitsChoices)
    items.push_back({liDataBits, bits, std::to_string(bits) + " data bits"});
  items.push_back({liSeparator, 0, ""});
  for (char parity : kParityChoices)
    items.push_back({liParity, parity, std::string(ParityName(parity)) + " parity"});
  items.push_back({liSeparator, 0, ""});
  for (BYTE bits : kStopBitsChoices)
    items.push_back(
        {liStopBits, bits, std::to_string(bits) + (bits == 1 ? " stop bit" : " stop bits")});
  items.push_back({liSeparator, 0, ""});
  items.push_back({liXonXoff, 0, "XON/XOFF flow control"});
  items.push_back({liCtsFlow, 0, "RTS/CTS flow control"});
  items.push_back({liSeparator, 0, ""});
  for (TEnterSends enter : kEnterChoices) items.push_back({liEnter, enter, EnterCaption(enter)});
  items.push_back({liImplicitCR, 0, "Implicit CR on LF"});
  items.push_back({liSeparator, 0, ""});
  items.push_back({liBreak, 0, "Send break"});
  return items;
}

// What an item's data holds: its kind and value.
int ItemData(const TLineItem& item) {
  // The kind sits above the low eight bits, so a value must lie in 0 to 255 to come back whole.
  // One stop bit gives 2 << 8 | 1 = 513, and CheckLineItems gets 513 >> 8 = 2 (liStopBits) and 513
  // & 0xFF = 1 from it.
  return item.kind << 8 | (item.value & 0xFF);
}

}  // namespace

// No mark is set here; the first ones come from EnablePortControls, later in the form's
// construction.
TLineMenu::TLineMenu(TMainForm& form) : FForm(form) {
  Line1 = FForm.MainMenu1->addMenu(QStringLiteral("&Line"));
  for (const TLineItem& item : LineItems()) {
    if (item.kind == liSeparator) {
      Line1->addSeparator();
      continue;
    }
    QAction* action = Line1->addAction(QString::fromStdString(item.caption));
    action->setData(ItemData(item));
    if (item.kind == liBreak) {
      SendBreak1 = action;
      // The menu shows the key, but the key stays the form's (app/Shortcuts.cpp):
      // a shortcut of the widget's context is live only while the menu bar
      // holds the focus, so it never takes the stroke from the terminal.
      action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
      action->setShortcutContext(Qt::WidgetShortcut);
      QObject::connect(action, &QAction::triggered, Line1, [this] { SendBreak1Click(); });
      continue;
    }
    // Qt flips a checkable item's mark before it emits triggered, so choosing the item already in
    // force would uncheck it. The CheckLineItems call that ends each choice puts the marks right
    // again.
    action->setCheckable(true);
    const std::string what = item.caption;
    // The item and its caption are captured by value, because the list they come from is gone when
    // the loop ends.
    QObject::connect(action, &QAction::triggered, Line1, [this, item, what] {
      // Starts from all the settings the port has now, so that the choice changes one of them and
      // keeps the others.
      TLineSettings line = FForm.FPort != nullptr ? FForm.FPort->Line() : TLineSettings{};
      switch (item.kind) {
        case liDataBits:
          line.DataBits = static_cast<BYTE>(item.value);
          break;
        case liParity:
          line.Parity = static_cast<char>(item.value);
          break;
        case liStopBits:
          line.StopBits = static_cast<BYTE>(item.value);
          break;
        case liXonXoff:
          // Flipped from the port's own setting, not from the item's mark, which Qt has already
          // changed.
          line.XonXoff = !line.XonXoff;
          break;
        case liCtsFlow:
          line.CtsFlow = !line.CtsFlow;
          break;
        case liEnter:
          SetEnterSends(static_cast<TEnterSends>(item.value));
          // What Enter sends and the implicit CR are no settings of the port, so these cases
          // return before ChangeLine.
          return;
        case liImplicitCR:
          ImplicitCR1Click();
          return;
        case liBreak:
        case liSeparator:
          return;
      }
      ChangeLine(line, what.c_str());
    });
  }
}

void TLineMenu::ChangeLine(const TLineSettings& line, const char* what) {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  if (port == nullptr) return;
  if (port->SetLine(line) < 0) {
    // The marks go back to the settings still in force before the box opens, so the menu does not
    // show the refused choice behind it.
    CheckLineItems();
    MessageBoxA(FForm.Handle(), LineRefusalText(port->Name(), what).c_str(), "Error",
                MB_OK | MB_ICONHAND);
  }
  // Reached after a refusal too: the status text and marks are rebuilt from what the port reports,
  // not from the line asked for.
  FForm.BuildStatusText();
  FForm.StatusBar->Invalidate();
  CheckLineItems();
}

void TLineMenu::SetEnterSends(TEnterSends enter) {
  FForm.FSession.FEnter = enter;
  CheckLineItems();
}

void TLineMenu::ImplicitCR1Click() {
  FForm.FView.FImplicitCR = !FForm.FView.FImplicitCR;
  CheckLineItems();
}

// The flow controls and the implicit CR are checked while on.
void TLineMenu::CheckLineItems() {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  const TLineSettings line = port != nullptr ? port->Line() : TLineSettings{};
  for (QAction* action : Line1->actions()) {
    // A separator has no data, which would read as 0 and pass for a liDataBits item.
    if (action->isSeparator()) continue;
    const int data = action->data().toInt();
    const int value = data & 0xFF;
    switch (static_cast<TLineItemKind>(data >> 8)) {
      case liDataBits:
        action->setChecked(line.DataBits == value);
        break;
      case liParity:
        action->setChecked(line.Parity == value);
        break;
      case liStopBits:
        action->setChecked(line.StopBits == value);
        break;
      case liXonXoff:
        action->setChecked(line.XonXoff);
        break;
      case liCtsFlow:
        action->setChecked(line.CtsFlow);
        break;
      case liEnter:
        action->setChecked(FForm.FSession.FEnter == value);
        break;
      case liImplicitCR:
        action->setChecked(FForm.FView.FImplicitCR);
        break;
      case liBreak:
        action->setEnabled(port != nullptr && port->IsOpen());
        break;
      case liSeparator:
        break;
    }
  }
}

// The break is ended by the session's tick, so the window goes on painting
// and taking bytes meanwhile.
void TLineMenu::SendBreak1Click() {
  FForm.FSession.SendBreak();
}
