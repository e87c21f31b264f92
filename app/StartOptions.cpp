// The command line's device, capture, text log and script at start. The overrides of
// the line settings are folded into the settings as read (app/Settings.cpp).
#include "app/MainDlg.h"
#include "settings/StartDevice.h"

#include <cstdio>
#include <string>

void TMainForm::ApplyStartDevice(char* port) {
  if (!FStart.Device) {
    StartPortName(std::string());  // no name of an earlier form's device stays mapped
    return;
  }
  // A device that cannot be mapped opens as a name that leads nowhere, so the
  // box explains it as for any port that cannot be opened.
  std::string name = StartPortName(*FStart.Device);
  if (name.empty()) name = *FStart.Device;
  std::snprintf(port, kPortNameText, "%s", name.c_str());
  // The settings read as if they named the device: COM is written at close
  // only when the user picks another port in the menus.
  std::snprintf(FRead.Port, sizeof FRead.Port, "%s", port);
}

void TMainForm::StartRequested() {
  if (FStart.CaptureFile && !FSession.OpenCaptureFile(FStart.CaptureFile->c_str(), true)) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "Cannot write the capture to %s.",
                  FStart.CaptureFile->c_str());
    MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
  }
  // The session says itself when the log cannot be written.
  if (FStart.LogFile) FSession.StartTextLog(FStart.LogFile->c_str(), TTextLog::lmAppend);
  // A script runs even on a port that did not open: it may wait for the user
  // to pick another, or say so itself.
  if (FStart.ScriptFile) ScriptItem->Run(*FStart.ScriptFile);
}
