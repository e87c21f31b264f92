// The F-key macros in the window: a defined key sends its bytes as typed
// keys, in every screen mode; a bad one says where in the status text for a
// few seconds and sends nothing. "Macros..." edits the twelve texts and saves
// them on OK.
#include "app/MainDlg.h"

#include <cstdio>

bool TMainForm::MacroKey(int index) {
  QByteArray bytes;
  QString status;
  switch (FMacros.Macro(index, TypedEncoding(), &bytes, &status)) {
    case TMacros::mkUndefined:
      return false;
    case TMacros::mkBad:
      ShowStatusNote(status);
      MessageBeep(kDefaultBeep);
      return true;
    case TMacros::mkBytes:
      SendBytesAsTyped(bytes);
      return true;
  }
  return false;
}

void TMainForm::Macros1Click(TObject* Sender) {
  const TMacroTexts& texts = FMacros.Texts();
  MacrosDialog1.Texts = QStringList(texts.begin(), texts.end());
  MacrosDialog1.Check = [this](const QString& text) {
    return TMacros::Fault(text, TypedEncoding());
  };
  bool confirmed = false;
  FView.WithoutCaret([&] { confirmed = MacrosDialog1.Execute(); });
  if (!confirmed) return;
  TMacroTexts chosen;
  for (int i = 0; i < kMacroCount; ++i) chosen[i] = MacrosDialog1.Texts.value(i);
  char path[MAX_PATH];
  if (SettingsPath(path) && FMacros.Save(path, chosen)) return;
  char text[MAX_PATH + 96];
  std::snprintf(text, sizeof text,
                "Cannot save the macros to %s.\n\rThey apply until the window is closed.",
                SettingsPath(path) ? path : "vellix.ini");
  MessageBoxA(Handle(), text, "Error", MB_OK | MB_ICONHAND);
}
