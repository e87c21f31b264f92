// The settings in the window: LoadSettings hands the file's values (settings/
// Settings.h) to the window, the port session and the view at start;
// SaveSettings writes back at close what changed, and says so when it cannot.
// The tools' sections ([MACROS], [SENDHISTORY]) are read and written by the
// tools themselves.
#include "app/MainDlg.h"
#include "app/SendBytesBar.h"
#include "app/ViewMenu.h"
#include "settings/StartOverrides.h"

#include <cstdio>
#include <cstring>

void TMainForm::LoadSettings(char* baud, char* port) {
  // Every form chooses afresh: ./vellix.ini unless -c named another file.
  UseSettingsFile(FStart.SettingsFile ? FStart.SettingsFile->c_str() : nullptr);
  char path[MAX_PATH];
  // A directory too long for the path reads nothing: the defaults apply.
  const bool found = SettingsPath(path);
  FRead = ReadSettings(found ? path : nullptr);
  ApplyStartOverrides(FRead, FStart.Overrides);
  std::snprintf(port, kPortNameText, "%s", FRead.Port);
  std::snprintf(baud, 8, "%s", FRead.Baud);
  FEcho = FRead.Echo;
  FHex = FRead.Hex;
  FSendDelay = FRead.SendDelay;
  FAnsi = FRead.Ansi;
  FFontSize = FRead.FontSize;
  FCtsFlow = FRead.CtsFlow;
  FLines = FRead.Lines;
  FView.FColumns = FRead.Columns;
  Panel1->setVisible(FRead.Panel == 1);
  FSession.FXmodem1K = FRead.Xmodem1K;
  FSession.FZmodemAuto = FRead.ZmodemAuto;
  FSession.FEnter = FRead.LineKeys.Enter;
  FView.FImplicitCR = FRead.LineKeys.ImplicitCR;
  FView.FTimestamps = FRead.Timestamps;
  ViewMenu->Timestamps1->setChecked(FRead.Timestamps != 0);
  PlotItem->Recorder.SetCapacity(static_cast<std::size_t>(FRead.PlotSamples));
  PlotItem->SetShown(FRead.Plot != 0);
  FView.FClassicColours = FRead.ClassicColours != 0;
  ViewMenu->ClassicColours1->setChecked(FRead.ClassicColours != 0);
  if (!found) return;
  MacroKeys->FMacros.Load(path);
  FieldBars->SendBytesBar->History.Load(path);
  // --log takes the text log's place for this run.
  if (!FRead.TextLog.empty() && !FStart.LogFile)
    FSession.StartTextLog(FRead.TextLog.c_str(), TTextLog::lmAppend);
}

// A change that cannot be saved is said once, so the user knows why the next
// start comes up with the old port and rate; the window closes all the same.
// The tools' part goes first, and a write of it that fails costs only that.
void TMainForm::SaveSettings() {
  if (!FPort) return;
  TSettings now = FRead;
  std::snprintf(now.Port, sizeof now.Port, "%s", FPort->FName);
  std::snprintf(now.Baud, sizeof now.Baud, "%s", FPort->FBaud);
  now.Ansi = FAnsi;
  now.LineKeys = {FPort->Line(), FSession.FEnter, FView.FImplicitCR};
  now.Panel = Panel1->isVisibleTo(this) ? 1 : 0;
  now.Hex = FHex != 0 ? 1 : 0;
  now.Echo = FEcho != 0 ? 1 : 0;
  now.Timestamps = FView.FTimestamps;
  now.Plot = PlotItem->Shown() ? 1 : 0;
  now.ClassicColours = FView.FClassicColours ? 1 : 0;
  if (FFontChosen) now.FontSize = FFontSize;
  if (FUserSized) {
    now.Columns = FView.FColumns;
    now.Lines = FLines;
  }
  char path[MAX_PATH];
  if (SettingsPath(path)) {
    FieldBars->SendBytesBar->History.Save(path);
    WriteToolSettings(path, FRead, now);
  }
  TPortChange port;
  port.name = std::strcmp(FPort->FName, FPortName) != 0;
  port.baud = std::strcmp(FPort->FBaud, FBaudName) != 0;
  if (!port.name && !port.baud && !SettingsChanged(FRead, now) &&
      DeviceItem->FChosenDevices.empty())
    return;
  if (!SettingsPath(path)) {
    MessageBoxA(Handle(),
                "Cannot save the settings.\n\rThe current folder cannot be found, or its path is "
                "too long.",
                "Error", MB_OK | MB_ICONHAND);
    return;
  }
  const std::string lost = WriteSettings(path, FRead, now, port, DeviceItem->FChosenDevices);
  if (lost.empty()) return;
  char text[MAX_PATH + 160];
  std::snprintf(text, sizeof text, "Cannot save the settings to %s.\n\r%s", path, lost.c_str());
  MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
}
