/*
 * Turns the View menu's items into changes of the form and its view, then sets check marks from
 * the state that results. CheckViewItems reads back the panel, hex and echo, CheckModeItems the
 * screen mode. Commands that change the space around the screen also have the form refit its
 * window.
 */
#include "app/ViewMenu.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"

#include <QAction>

TViewMenu::TViewMenu(TMainForm& form) : FForm(form) {
  View1 = FForm.MainMenu1->addMenu(QStringLiteral("&View"));
  // The check marks follow the state the command leaves.
  ButtonPanel1 =
      AddCheckItem(View1, QStringLiteral("Button panel"), [this] { ButtonPanel1Click(); });
  Hex1 = AddCheckItem(View1, QStringLiteral("Hex"), [this] { FForm.HexBtnClick(&FForm); });
  Echo1 = AddCheckItem(View1, QStringLiteral("Echo"), [this] { FForm.EchobtnClick(&FForm); });
  View1->addSeparator();
  PlainText1 = AddCheckItem(View1, QStringLiteral("Plain text"), [this] { SetScreenMode(0); });
  AnsiCursor1 =
      AddCheckItem(View1, QStringLiteral("ANSI cursor sequences"), [this] { SetScreenMode(1); });
  TerminalEmulation1 = AddCheckItem(View1, QStringLiteral("Terminal emulation (xterm)"),
                                    [this] { SetScreenMode(2); });
  View1->addSeparator();
  Timestamps1 = AddCheckItem(View1, QStringLiteral("Timestamps\tCtrl+Shift+T"),
                             [this] { Timestamps1Click(); });
  ClassicColours1 = AddCheckItem(View1, QStringLiteral("Classic colours"), [this] {
    FForm.FView.SetClassicColours(!FForm.FView.FClassicColours);
    ClassicColours1->setChecked(FForm.FView.FClassicColours);
  });
  View1->addSeparator();
  ZoomIn1 = View1->addAction(QStringLiteral("Zoom in\tCtrl++"));
  QObject::connect(ZoomIn1, &QAction::triggered, View1, [this] { FForm.Zoom(1); });
  ZoomOut1 = View1->addAction(QStringLiteral("Zoom out\tCtrl+-"));
  QObject::connect(ZoomOut1, &QAction::triggered, View1, [this] { FForm.Zoom(-1); });
  NormalSize1 = View1->addAction(QStringLiteral("Normal size\tCtrl+0"));
  QObject::connect(NormalSize1, &QAction::triggered, View1, [this] { FForm.Zoom(0); });
  ResetSize1 = View1->addAction(QStringLiteral("Reset size"));
  QObject::connect(ResetSize1, &QAction::triggered, View1, [this] { FForm.ResetScreenSize(); });
}

void TViewMenu::ButtonPanel1Click() {
  // isVisibleTo tells whether the panel would show once the form does, so the toggle holds even
  // while the form itself is hidden.
  FForm.Panel1->setVisible(!FForm.Panel1->isVisibleTo(&FForm));
  // Comes after setVisible: the height it works out counts the panel's 5 pixels only while the
  // panel shows.
  FForm.FitFieldBars();
  CheckViewItems();
}

void TViewMenu::CheckViewItems() {
  ButtonPanel1->setChecked(FForm.Panel1->isVisibleTo(&FForm));
  Hex1->setChecked(FForm.FHex != 0);
  Echo1->setChecked(FForm.FEcho != 0);
}

void TViewMenu::SetScreenMode(std::int32_t ansi) {
  if (ansi == FForm.FAnsi) return;
  FForm.FView.SetMode(ansi);
  // The status text names the mode from FAnsi, so it is built after SetMode.
  FForm.BuildStatusText();
  FForm.StatusBar->Invalidate();
  CheckModeItems();
}

// Values other than 0 and 2 carry out the sequences, as 1 does.
void TViewMenu::CheckModeItems() {
  const std::int32_t ansi = FForm.FAnsi;
  PlainText1->setChecked(ansi == 0);
  // An FAnsi of 3, say, checks this item alone, so exactly one of the three is checked.
  AnsiCursor1->setChecked(ansi != 0 && ansi != 2);
  TerminalEmulation1->setChecked(ansi == 2);
}

void TViewMenu::Timestamps1Click() {
  TTerminalView& view = FForm.FView;
  view.FTimestamps = view.FTimestamps != 0 ? 0 : 1;
  Timestamps1->setChecked(view.FTimestamps != 0);
  // The new width includes the gutter, so the flag is flipped first; the window's height stays.
  FForm.FitGutter();
  FForm.PaintScreen();
  FForm.ClientArea->update();
}
