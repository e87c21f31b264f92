// The F-key macros in the window: F1 to F12 send the macros of [MACROS] as
// typed keys, in every screen mode; a bad one says where in the status text
// for a few seconds and sends nothing; a key without a macro keeps its
// meaning. The Transfer menu's "Macros..." edits the twelve texts and saves
// them on OK.
#pragma once

#include "settings/Macros.h"
#include "vcl/macros_dialog.h"

class QAction;
class TMainForm;

class TMacroKeys {
 public:
  // Adds "Macros..." to the Transfer menu.
  explicit TMacroKeys(TMainForm& form);

  QAction* Macros1 = nullptr;
  TMacros FMacros;
  TMacrosDialog MacrosDialog1;

  void Macros1Click();
  // F1 + index: its macro's bytes, its fault in the status text, or false
  // when it has none.
  bool MacroKey(int index);

 private:
  TMainForm& FForm;
};
