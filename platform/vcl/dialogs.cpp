// The open and save dialogs, scripted in tests, QFileDialog otherwise. The
// checks of the save options run on the chosen name in both cases.
#include "vcl/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

namespace {

DialogScript* activeScript = nullptr;

bool Writable(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  return ::access(native.constData(), W_OK) == 0;
}

// Why a chosen name is refused by the options, or an empty text when it is
// accepted. askOverwrite answers the overwrite prompt for an existing file.
template <typename AskOverwrite>
QString Refusal(const QString& name, TOpenOptions options, bool save, AskOverwrite askOverwrite) {
  if (name.isEmpty()) return QStringLiteral("no file name");
  const QFileInfo file(name);
  const QString folder = file.absolutePath();
  if (file.exists() && file.isDir()) return QStringLiteral("%1 is a folder").arg(name);
  if ((options & (ofPathMustExist | ofFileMustExist)) && !QFileInfo(folder).isDir())
    return QStringLiteral("the folder %1 does not exist").arg(folder);
  if ((options & ofFileMustExist) && !file.exists())
    return QStringLiteral("%1 does not exist").arg(name);
  if (options & ofNoReadOnlyReturn) {
    if (file.exists() && !Writable(file.absoluteFilePath()))
      return QStringLiteral("%1 is read-only").arg(name);
    if (!file.exists() && !Writable(folder))
      return QStringLiteral("the folder %1 is write-protected").arg(folder);
  }
  if (save && (options & ofOverwritePrompt) && file.exists() && !askOverwrite(name))
    return QStringLiteral("%1 is not to be replaced").arg(name);
  return {};
}

}  // namespace

DialogScript::DialogScript() {
  activeScript = this;
}

DialogScript::~DialogScript() {
  if (activeScript == this) activeScript = nullptr;
}

bool TOpenDialog::Execute() {
  const bool save = IsSave();
  if (DialogScript* script = activeScript) {
    ++script->shown;
    script->optionsSeen.push_back(Options);
    while (!script->answers.empty()) {
      DialogScript::Answer answer = std::move(script->answers.front());
      script->answers.pop_front();
      if (!answer.fileName) return false;
      const QString name = QString::fromStdString(*answer.fileName);
      const QString refusal =
          Refusal(name, Options, save, [&](const QString&) { return answer.confirmOverwrite; });
      if (refusal.isEmpty()) {
        FileName = name;
        return true;
      }
      script->refusals.push_back(refusal.toStdString());
    }
    return false;  // no answer left: the user cancels
  }

  for (;;) {
    QFileDialog dialog;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is asked below, with the other checks.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString name = dialog.selectedFiles().value(0);
    bool declined = false;
    const QString refusal = Refusal(name, Options, save, [&](const QString& existing) {
      const auto reply = QMessageBox::question(
          nullptr, dialog.windowTitle(),
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      declined = reply != QMessageBox::Yes;
      return !declined;
    });
    if (refusal.isEmpty()) {
      FileName = name;
      return true;
    }
    // A declined replacement needs no further explanation.
    if (!declined) {
      QString text = refusal + QLatin1Char('.');
      text[0] = text[0].toUpper();
      QMessageBox::warning(nullptr, dialog.windowTitle(), text);
    }
  }
}
