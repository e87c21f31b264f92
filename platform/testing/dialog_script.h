// A dialog host for tests: each file dialog takes the next scripted answer
// without showing anything, and the overwrite question is answered with the
// answer's confirmOverwrite; each device dialog takes the next scripted path,
// each macros dialog the next scripted texts. Installs itself on construction
// and restores the host before it on destruction.
#pragma once

#include "vcl/dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_seams {

class DialogScript : public DialogHost {
 public:
  struct Answer {
    std::optional<std::string> fileName;  // nullopt: the user cancels
    bool confirmOverwrite = true;         // the answer to the overwrite question
  };

  DialogScript();
  ~DialogScript() override;
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  void Push(Answer answer) { answers.push_back(std::move(answer)); }
  void Confirm(const std::string& fileName) { Push({fileName, true}); }
  void Cancel() { Push({std::nullopt, true}); }
  // The next dialog of several files confirms these.
  void ConfirmFiles(const std::vector<std::string>& files) { fileLists.push_back(files); }

  // With no answer left the user cancels.
  std::optional<QString> AskFileName(bool save, TOpenOptions options,
                                     const QString& current) override;
  // Takes the next of fileLists; with none left the user cancels.
  std::optional<QStringList> AskFileNames(TOpenOptions options, const QString& current) override;
  // Takes the next of folders; with none left the user cancels.
  std::optional<QString> AskFolder(const QString& title, const QString& current) override;
  bool ConfirmOverwrite(const QString& name) override;
  // Takes the next of existingFiles; with none left the default, Append.
  TExistingFile AskAppendOrReplace(const QString& name, const QString& question,
                                   const QString& replaceCaption) override;
  void ExplainRefusal(const QString& text) override;
  // Takes the next of devicePaths; with none left the user cancels.
  std::optional<QString> AskDevicePath(const QString& title, const QString& current) override;

  std::deque<Answer> answers;
  int shown = 0;                            // file dialogs shown
  std::vector<unsigned> optionsSeen;        // Options of each
  std::vector<std::string> overwriteAsked;  // names the overwrite question was asked for
  std::vector<std::string> refusals;        // each refusal's explanation
  // The answers to the append-or-replace question, and the names it was
  // asked for.
  std::deque<TExistingFile> existingFiles;
  std::vector<std::string> existingAsked;

  // Dialogs of several files: the files each confirms, nullopt where the
  // user cancels.
  std::deque<std::optional<std::vector<std::string>>> fileLists;

  // Folder dialogs: the folder each chooses, nullopt where the user cancels,
  // and the title and folder each started at.
  std::deque<std::optional<std::string>> folders;
  std::vector<std::string> folderTitles;
  std::vector<std::string> foldersAt;

  // Device dialogs: the path each chooses, nullopt where the user cancels,
  // and the device each started at.
  std::deque<std::optional<std::string>> devicePaths;
  std::vector<std::string> deviceDialogsAt;
  std::vector<std::string> deviceDialogTitles;

  // Macros dialogs: the texts each confirms, nullopt where the user cancels
  // (and with none left); the texts each started with; what the check said
  // of each text confirmed.
  std::optional<QStringList> AskMacros(const QStringList& texts, const TMacroCheck& check) override;
  std::deque<std::optional<QStringList>> macroAnswers;
  std::vector<QStringList> macroDialogsAt;
  std::vector<QString> macroFaults;

  // Rate questions: the text each answers, nullopt where the user cancels
  // (and with none left); the rate each started at.
  std::optional<QString> AskRate(const QString& current) override;
  std::deque<std::optional<std::string>> rates;
  std::vector<std::string> ratesAt;

 private:
  bool confirmOverwrite_ = true;  // of the answer last taken
  DialogHost* previous_;          // restored on destruction
};

}  // namespace testing_seams
