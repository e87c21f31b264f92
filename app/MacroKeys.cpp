/*
 * Sends the macro of a pressed F-key as typed bytes and lets the user edit the macro texts.
 * Sending and the dialog's check both ask the form for the encoding at the time of use, so a text
 * is judged by the encoding then in force.
 */
#include "app/MacroKeys.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"

#include <cstdio>

TMacroKeys::TMacroKeys(TMainForm& form) : FForm(form) {
  Macros1 = AddItem(FForm.TransferMenu->Transfer1, QStringLiteral("Macros..."),
                    [this] { Macros1Click(); });
}

bool TMacroKeys::MacroKey(int index) {
  QByteArray bytes;
  QString status;
  switch (FMacros.Macro(index, FForm.TypedEncoding(), &bytes, &status)) {
    case TMacros::mkUndefined:
      return false;
    case TMacros::mkBad:
      FForm.ShowStatusNote(status);
      MessageBeep(kDefaultBeep);
      // A faulty macro still counts as handled, so the key does not also take its usual meaning.
      return true;
    case TMacros::mkBytes:
      FForm.SendBytesAsTyped(bytes);
      return true;
  }
  return false;
}

void TMacroKeys::Macros1Click() {
  const TMacroTexts& texts = FMacros.Texts();
  MacrosDialog1.Texts = QStringList(texts.begin(), texts.end());
  MacrosDialog1.Check = [this](const QString& text) {
    return TMacros::Fault(text, FForm.TypedEncoding());
  };
  bool confirmed = false;
  FForm.FView.WithoutCaret([&] { confirmed = MacrosDialog1.Execute(); });
  // The dialog worked on a copy of the texts, so leaving here changes no macro.
  if (!confirmed) return;
  TMacroTexts chosen;
  // value(i) yields an empty text where the dialog's list is shorter than kMacroCount.
  for (int i = 0; i < kMacroCount; ++i) chosen[i] = MacrosDialog1.Texts.value(i);
  char path[MAX_PATH];
  if (SettingsPath(path) && FMacros.Save(path, chosen)) return;
  char text[MAX_PATH + 96];
  std::snprintf(text, sizeof text,
                "Cannot save the macros to %s.\n\rThey apply until the window is closed.",
                SettingsPath(path) ? path : "vellix.ini");
  MessageBoxA(FForm.Handle(), text, "Error", MB_OK | MB_ICONHAND);
}
