/*
 * Plays the user's part in dialogs: each request logs what it was given, then takes the front of
 * the queue for its kind. Where the result is optional, an empty queue and a queued nullopt come
 * out the same, as a cancel. AskFileName and ConfirmOverwrite are linked through
 * confirmOverwrite_, so their order matters: the overwrite answer belongs to the file name taken
 * last.
 */
#include "testing/dialog_script.h"

namespace testing_seams {

// The current host is read before SetDialogHost replaces it; afterwards previous_ would point at
// this object.
DialogScript::DialogScript() : previous_(&CurrentDialogHost()) {
  SetDialogHost(this);
}

DialogScript::~DialogScript() {
  // Only undo our own installation; a host installed after us stays.
  if (&CurrentDialogHost() == this) SetDialogHost(previous_);
}

std::optional<QString> DialogScript::AskFileName(bool, TOpenOptions options, const QString&) {
  ++shown;
  optionsSeen.push_back(options);
  // With no answer left confirmOverwrite_ keeps its last value.
  if (answers.empty()) return std::nullopt;
  // Moved out first, since pop_front destroys the element.
  const Answer answer = std::move(answers.front());
  answers.pop_front();
  confirmOverwrite_ = answer.confirmOverwrite;
  if (!answer.fileName) return std::nullopt;
  return QString::fromStdString(*answer.fileName);
}

std::optional<QStringList> DialogScript::AskFileNames(TOpenOptions options, const QString&) {
  // Shares shown and optionsSeen with AskFileName, so the entries of both kinds of dialog stand in
  // one sequence.
  ++shown;
  optionsSeen.push_back(options);
  if (fileLists.empty()) return std::nullopt;
  const std::optional<std::vector<std::string>> files = std::move(fileLists.front());
  fileLists.pop_front();
  if (!files) return std::nullopt;
  QStringList names;
  for (const std::string& file : *files) names << QString::fromStdString(file);
  return names;
}

std::optional<QString> DialogScript::AskFolder(const QString& title, const QString& current) {
  folderTitles.push_back(title.toStdString());
  foldersAt.push_back(current.toStdString());
  if (folders.empty()) return std::nullopt;
  const std::optional<std::string> folder = std::move(folders.front());
  folders.pop_front();
  if (!folder) return std::nullopt;
  return QString::fromStdString(*folder);
}

bool DialogScript::ConfirmOverwrite(const QString& name) {
  overwriteAsked.push_back(name.toStdString());
  return confirmOverwrite_;
}

TExistingFile DialogScript::AskAppendOrReplace(const QString& name, const QString& question,
                                               const QString& replaceCaption) {
  existingAsked.push_back(name.toStdString());
  if (existingFiles.empty()) return efAppend;
  const TExistingFile answer = existingFiles.front();
  existingFiles.pop_front();
  return answer;
}

void DialogScript::ExplainRefusal(const QString& text) {
  refusals.push_back(text.toStdString());
}

std::optional<QString> DialogScript::AskDevicePath(const QString& title, const QString& current) {
  deviceDialogTitles.push_back(title.toStdString());
  deviceDialogsAt.push_back(current.toStdString());
  if (devicePaths.empty()) return std::nullopt;
  const std::optional<std::string> path = std::move(devicePaths.front());
  devicePaths.pop_front();
  if (!path) return std::nullopt;
  return QString::fromStdString(*path);
}

std::optional<QStringList> DialogScript::AskMacros(const QStringList& texts,
                                                   const TMacroCheck& check) {
  macroDialogsAt.push_back(texts);
  if (macroAnswers.empty()) return std::nullopt;
  const std::optional<QStringList> answer = std::move(macroAnswers.front());
  macroAnswers.pop_front();
  // The check's results are only logged: the texts are returned whatever it says. Two confirmed
  // texts add two entries to macroFaults, a cancel adds none.
  if (answer && check)
    for (const QString& text : *answer) macroFaults.push_back(check(text));
  return answer;
}

std::optional<QString> DialogScript::AskRate(const QString& current) {
  ratesAt.push_back(current.toStdString());
  if (rates.empty()) return std::nullopt;
  const std::optional<std::string> rate = std::move(rates.front());
  rates.pop_front();
  if (!rate) return std::nullopt;
  return QString::fromStdString(*rate);
}

}  // namespace testing_seams
