/*
 * Links one script runner to a single menu item and a status bar panel. A click stops a running
 * script or asks for a path and passes it to Run. The runner reports back through the TScriptHost
 * overrides, which refresh the form. The caption follows FRunner.Running(), so Update runs after a
 * start attempt and after a reported end.
 */
#include "app/ScriptItem.h"

#include "app/LineMenu.h"
#include "app/MainDlg.h"
#include "app/MenuItems.h"

#include <QAction>
#include <QFile>

TScriptItem::TScriptItem(TMainForm& form) : FRunner(form.FSession, *this), FForm(form) {
  RunScript1 = AddItem(FForm.TransferMenu->Transfer1, QStringLiteral("Run script..."),
                       [this] { RunScript1Click(); });
}

TScriptItem::~TScriptItem() {
  Discard();
}

void TScriptItem::Discard() {
  // Set before Stop and not reset, so an end reported from then on leaves ScriptEnded at once,
  // with no box or panel text.
  FEnding = true;
  FRunner.Stop(0, std::string());
}

void TScriptItem::RunScript1Click() {
  if (FRunner.Running()) {
    FRunner.Stop(0, "stopped");
    return;
  }
  FForm.FView.WithoutCaret([this] {
    ScriptDialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
    if (!ScriptDialog.Execute()) return;
    Run(QFile::encodeName(ScriptDialog.FileName).toStdString());
  });
}

bool TScriptItem::Run(const std::string& path) {
  const bool started = FRunner.Start(path);
  if (started) ShowPanel(FRunner.Name());
  // Also needed after a failed start, as the caption must match Running() either way.
  Update();
  return started;
}

void TScriptItem::ScriptLog(const std::string& text) {
  ShowPanel(FRunner.Name() + ": " + text);
}

void TScriptItem::ScriptLineChanged() {
  FForm.BuildStatusText();
  FForm.CheckBaudItems(FForm.FPort != nullptr ? FForm.FPort->Baud() : nullptr);
  FForm.LineMenu->CheckLineItems();
  FForm.UpdateToggleButtons();
  FForm.StatusBar->Invalidate();
}

void TScriptItem::ScriptEnded(int code, const std::string& error) {
  if (FEnding) return;
  Update();
  // A text takes precedence over the code: 0 with "stopped" shows only in the panel, while code 1
  // brings the box too.
  if (!error.empty()) {
    ShowPanel(FRunner.Name() + ": " + error);
    if (code == 1) MessageBoxA(FForm.Handle(), error.c_str(), "Script", MB_OK | MB_ICONHAND);
    return;
  }
  ShowPanel(FRunner.Name() + (code == 0 ? ": done" : ": exit " + std::to_string(code)));
}

void TScriptItem::Update() {
  RunScript1->setText(FRunner.Running() ? QStringLiteral("Stop script")
                                        : QStringLiteral("Run script..."));
}

void TScriptItem::ShowPanel(const std::string& text) {
  FForm.StatusBar->SetPanelText(spTransfer, QString::fromLocal8Bit(text.c_str()));
}
