// The tools' part of the settings file: the macros and the history of the
// send-bytes line, read once at start; the history written back at close
// when a line was sent (a write that fails costs only the history).
#include "app/MainDlg.h"
#include "app/SendBytesBar.h"

void TMainForm::LoadToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  FMacros.Load(path);
  SendBytesBar->History.Load(path);
  StartTextLogOfSettings(path);
}

void TMainForm::SaveToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  SendBytesBar->History.Save(path);
}
