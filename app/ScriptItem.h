// Scripts in the window: Transfer > "Run script..." asks for a Lua file and
// runs it on the port session (the item then reads "Stop script", which ends
// it); --script at start runs one the same way. The last panel of the status
// bar shows the script's name and its last log line; an error is said in a
// box with its file and line. The script itself is script/'s TScriptRunner.
#pragma once

#include "script/ScriptRunner.h"
#include "vcl/dialogs.h"

#include <string>

class QAction;
class TMainForm;

class TScriptItem final : public TScriptHost {
 public:
  // Adds "Run script..." to the Transfer menu.
  explicit TScriptItem(TMainForm& form);
  ~TScriptItem();

  QAction* RunScript1 = nullptr;
  TOpenDialog ScriptDialog;
  TScriptRunner FRunner;

  void RunScript1Click();
  // Ends a script that runs, quietly: the window closes.
  void Discard();
  // Runs the script at path; false when it cannot be loaded (a box says why).
  bool Run(const std::string& path);

  // ---------------------------------------------------------------- TScriptHost
  void ScriptLog(const std::string& text) override;
  void ScriptLineChanged() override;
  void ScriptEnded(int code, const std::string& error) override;

 private:
  void Update();
  void ShowPanel(const std::string& text);

  TMainForm& FForm;
  bool FEnding = false;
};
