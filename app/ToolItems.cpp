// The everyday tools' menu items and keys: "Send bytes...", "Macros..." and
// "Text log..." at the end of the Transfer menu; Ctrl+Shift+H for the
// send-bytes line, "Timestamps" at the end of the View menu with
// Ctrl+Shift+T, and F1 to F12 for the macros: the keys are taken before the
// screen sees them (a key without a macro keeps its meaning).
#include "app/MainDlg.h"

#include <QAction>

void TMainForm::CreateToolItems() {
  Transfer1->addSeparator();
  // The key after the tab is shown beside the item; the key preview, not a
  // shortcut, acts on it.
  SendBytes1 = Transfer1->addAction(QStringLiteral("Send bytes...\tCtrl+Shift+H"));
  connect(SendBytes1, &QAction::triggered, this, [this] { SendBytes1Click(this); });
  Macros1 = Transfer1->addAction(QStringLiteral("Macros..."));
  connect(Macros1, &QAction::triggered, this, [this] { Macros1Click(this); });
  TextLog1 = Transfer1->addAction(QStringLiteral("Text log..."));
  connect(TextLog1, &QAction::triggered, this, [this] { TextLog1Click(this); });
}

// At the end of the View menu, after the screen modes.
void TMainForm::CreateViewToolItems() {
  View1->addSeparator();
  Timestamps1 = View1->addAction(QStringLiteral("Timestamps\tCtrl+Shift+T"));
  Timestamps1->setCheckable(true);
  // The check mark follows the view's FTimestamps: Qt's own flip is undone
  // first.
  connect(Timestamps1, &QAction::triggered, this, [this](bool checked) {
    Timestamps1->setChecked(!checked);
    Timestamps1Click(this);
  });
}

bool TMainForm::ToolKey(unsigned short Key, TShiftState Shift) {
  const TShiftState modifiers = Shift & (ssShift | ssCtrl | ssAlt);
  if (modifiers == (ssShift | ssCtrl) && Key == 'H') {
    SendBytes1Click(this);
    return true;
  }
  if (modifiers == (ssShift | ssCtrl) && Key == 'F') {
    Find1Click(this);
    return true;
  }
  if (modifiers == (ssShift | ssCtrl) && Key == 'T') {
    Timestamps1Click(this);
    return true;
  }
  if (modifiers == 0 && Key >= VK_F1 && Key < VK_F1 + kMacroCount) return MacroKey(Key - VK_F1);
  return false;
}

// The gutter shown or hidden: the window grows or shrinks by its width.
void TMainForm::Timestamps1Click(TObject* Sender) {
  FView.FTimestamps = FView.FTimestamps != 0 ? 0 : 1;
  Timestamps1->setChecked(FView.FTimestamps != 0);
  FitGutter();
  PaintScreen();
  ClientArea->update();
}
