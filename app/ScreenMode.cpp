// The screen modes of the ANSI setting, chosen live from the View menu:
// plain text (0), ANSI cursor sequences (1) and terminal emulation (2). A
// switch clears the screen and keeps the rows scrolled off; a changed mode is
// written at close (SaveSettings).
#include "app/MainDlg.h"

#include <QAction>

void TMainForm::CreateModeItems() {
  struct ModeItem {
    QAction** action;
    const char* caption;
    void (TMainForm::*handler)(TObject*);
  };
  const ModeItem items[] = {
      {&PlainText1, "Plain text", &TMainForm::PlainText1Click},
      {&AnsiCursor1, "ANSI cursor sequences", &TMainForm::AnsiCursor1Click},
      {&TerminalEmulation1, "Terminal emulation (xterm)", &TMainForm::TerminalEmulation1Click},
  };
  if (!View1->actions().isEmpty()) View1->addSeparator();
  for (const ModeItem& item : items) {
    QAction* action = View1->addAction(QString::fromLatin1(item.caption));
    action->setCheckable(true);
    const auto handler = item.handler;
    // The check marks belong to the command, as with the port and rate items.
    connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
      action->setChecked(!checked);
      (this->*handler)(this);
    });
    *item.action = action;
  }
}

void TMainForm::PlainText1Click(TObject* Sender) {
  SetScreenMode(0);
}

void TMainForm::AnsiCursor1Click(TObject* Sender) {
  SetScreenMode(1);
}

void TMainForm::TerminalEmulation1Click(TObject* Sender) {
  SetScreenMode(2);
}

void TMainForm::SetScreenMode(std::int32_t ansi) {
  if (ansi == FAnsi) return;
  FView.SetMode(ansi);
  BuildStatusText();
  StatusBar->Invalidate();
  CheckModeItems();
}

// Values other than 0 and 2 carry out the sequences, as 1 does.
void TMainForm::CheckModeItems() {
  PlainText1->setChecked(FAnsi == 0);
  AnsiCursor1->setChecked(FAnsi != 0 && FAnsi != 2);
  TerminalEmulation1->setChecked(FAnsi == 2);
}
