// The View menu's first items: the button panel, Hex and Echo, which are the
// panel's toggles as menu items so that they need no panel. Their states are
// written at close when they changed (SaveSettings), like the port and rate.
#include "app/MainDlg.h"

#include <QAction>

void TMainForm::CreateViewItems() {
  struct ViewItem {
    QAction** action;
    const char* caption;
    void (TMainForm::*handler)(TObject*);
  };
  const ViewItem items[] = {
      {&ButtonPanel1, "Button panel", &TMainForm::ButtonPanel1Click},
      {&Hex1, "Hex", &TMainForm::HexBtnClick},
      {&Echo1, "Echo", &TMainForm::EchobtnClick},
  };
  for (const ViewItem& item : items) {
    QAction* action = View1->addAction(QString::fromLatin1(item.caption));
    action->setCheckable(true);
    const auto handler = item.handler;
    // The check marks follow the state the command leaves, not Qt's flip.
    connect(action, &QAction::triggered, this, [this, handler](bool) {
      (this->*handler)(this);
      CheckViewItems();
    });
    *item.action = action;
  }
}

// The panel shown or hidden; the window keeps the height the font gives it
// with or without the panel.
void TMainForm::ButtonPanel1Click(TObject* Sender) {
  Panel1->setVisible(!Panel1->isVisibleTo(this));
  ApplyFontMetrics();
  CheckViewItems();
}

void TMainForm::CheckViewItems() {
  if (ButtonPanel1 != nullptr) ButtonPanel1->setChecked(Panel1->isVisibleTo(this));
  if (Hex1 != nullptr) Hex1->setChecked(FHex != 0);
  if (Echo1 != nullptr) Echo1->setChecked(FEcho != 0);
}
