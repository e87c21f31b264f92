// The open and save dialogs. Execute() shows a modal file dialog (Qt) and
// returns true with FileName set when the user confirmed. Tests replace the
// desktop with DialogScript: each Execute() then takes the next scripted answer
// without showing anything.
//
// The save dialog honours its Options the way the system's dialog does:
// ofOverwritePrompt asks before an existing file is replaced, ofPathMustExist
// accepts only a file in an existing folder, ofNoReadOnlyReturn refuses a
// read-only file or a file in a folder without write access. A refused name
// is explained and the dialog asked again (scripted: the next answer is taken).
#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <string>
#include <vector>

enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofPathMustExist = 1u << 11,
  ofFileMustExist = 1u << 12,
  ofNoReadOnlyReturn = 1u << 15,
  ofEnableSizing = 1u << 19,
};
using TOpenOptions = unsigned;

class TOpenDialog {
 public:
  virtual ~TOpenDialog() = default;
  bool Execute();
  QString FileName;
  // The toolkit's defaults: the read-only check box hidden, resizable.
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

 protected:
  virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 protected:
  bool IsSave() const override { return true; }
};

// Scripted answers for tests. While a script is installed no dialog is shown.
class DialogScript {
 public:
  struct Answer {
    std::optional<std::string> fileName;  // nullopt: the user cancels
    bool confirmOverwrite = true;         // the answer to the overwrite prompt
  };
  DialogScript();   // installs itself
  ~DialogScript();  // removes itself
  void Push(Answer answer) { answers.push_back(std::move(answer)); }
  void Confirm(const std::string& fileName) { Push({fileName, true}); }
  void Cancel() { Push({std::nullopt, true}); }

  std::deque<Answer> answers;
  int shown = 0;                        // Execute() calls
  std::vector<unsigned> optionsSeen;    // Options at each Execute()
  std::vector<std::string> refusals;    // why a name was refused
};
