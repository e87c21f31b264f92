// The tools' part of the settings file: the macros, the history of the
// send-bytes line, TIMESTAMPS and TEXTLOG, read once at start; the history
// written back at close when a line was sent, TIMESTAMPS when it was
// switched (a write that fails costs only these).
#include "app/MainDlg.h"
#include "app/SendBytesBar.h"

void TMainForm::LoadToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  FTimestamps = GetPrivateProfileIntA("SETTINGS", "TIMESTAMPS", 0, path) == 1 ? 1 : 0;
  FSavedTimestamps = FTimestamps;
  Timestamps1->setChecked(FTimestamps != 0);
  FMacros.Load(path);
  SendBytesBar->History.Load(path);
  StartTextLogOfSettings(path);
}

void TMainForm::SaveToolSettings() {
  char path[MAX_PATH];
  if (!SettingsPath(path)) return;
  SendBytesBar->History.Save(path);
  if (FTimestamps != FSavedTimestamps)
    WritePrivateProfileStringA("SETTINGS", "TIMESTAMPS", FTimestamps != 0 ? "1" : "0", path);
}
