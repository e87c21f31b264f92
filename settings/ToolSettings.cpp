// The tools' part of the settings file: the macros, the history of the
// send-bytes line, TIMESTAMPS and TEXTLOG, read once at start; the history
// written back at close when a line was sent, TIMESTAMPS when it was
// switched (a write that fails costs only these).
#include "app/MainDlg.h"
#include "app/SendBytesBar.h"

void TMainForm::LoadToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  FView.FTimestamps = GetPrivateProfileIntA("SETTINGS", "TIMESTAMPS", 0, path) == 1 ? 1 : 0;
  FSavedTimestamps = FView.FTimestamps;
  Timestamps1->setChecked(FView.FTimestamps != 0);
  FMacros.Load(path);
  SendBytesBar->History.Load(path);
  StartTextLogOfSettings(path);
}

void TMainForm::SaveToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  SendBytesBar->History.Save(path);
  if (FView.FTimestamps != FSavedTimestamps)
    WritePrivateProfileStringA("SETTINGS", "TIMESTAMPS", FView.FTimestamps != 0 ? "1" : "0", path);
}
