// The timestamped text log in the window: "Text log..." at the end of the
// Transfer menu starts it (an existing file is appended to or replaced, as
// the user chooses) and then reads "Stop text log". The log itself is the
// port session's.
#pragma once

#include "vcl/dialogs.h"

class QAction;
class TMainForm;

class TTextLogItem {
 public:
  // Adds "Text log..." to the Transfer menu.
  explicit TTextLogItem(TMainForm& form);

  QAction* TextLog1 = nullptr;
  TSaveDialog TextLogDialog;

  void TextLog1Click();
  // The item's caption follows the log: running or not.
  void Update();

 private:
  TMainForm& FForm;
};
