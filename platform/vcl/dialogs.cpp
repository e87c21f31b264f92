// The open and save dialogs: the checks of the options on the name the dialog
// host gives, and the desktop's host on QFileDialog, the device picker and the
// macro editor.
#include "vcl/dialogs.h"

#include "vcl/device_dialog.h"
#include "vcl/macros_dialog.h"
#include "win32/serial_devices.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

namespace {

// Asks the system with access() instead of reading permission bits, so a read-only mount counts as
// not writable too. The answer is for the real user ID, and a missing path gives false, which is
// why Refusal passes the folder when the file is still to be created. native keeps the encoded
// bytes alive while access() reads them.
bool Writable(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  return ::access(native.constData(), W_OK) == 0;
}

// Why a chosen name is refused by the options, or an empty text when it is
// accepted. askOverwrite answers the overwrite prompt for an existing file.
template <typename AskOverwrite>
QString Refusal(const QString& name, TOpenOptions options, bool save, AskOverwrite askOverwrite) {
  // The checks run from the most basic to the overwrite question, and the first that fails
  // supplies the text. An empty name has to be caught here, before anything is asked about its
  // folder.
  if (name.isEmpty()) return QStringLiteral("no file name");
  const QFileInfo file(name);
  const QString folder = file.absolutePath();
  if (file.exists() && file.isDir()) return QStringLiteral("%1 is a folder").arg(name);
  // ofFileMustExist brings in the folder check as well, so a name in a missing folder is explained
  // by the folder and not by the file.
  if ((options & (ofPathMustExist | ofFileMustExist)) && !QFileInfo(folder).isDir())
    return QStringLiteral("the folder %1 does not exist").arg(folder);
  if ((options & ofFileMustExist) && !file.exists())
    return QStringLiteral("%1 does not exist").arg(name);
  // Replacing what a file holds needs write access to the file, while creating one needs it on the
  // folder, so which of the two is tested depends on whether the file exists.
  if (options & ofNoReadOnlyReturn) {
    if (file.exists() && !Writable(file.absoluteFilePath()))
      return QStringLiteral("%1 is read-only").arg(name);
    if (!file.exists() && !Writable(folder))
      return QStringLiteral("the folder %1 is write-protected").arg(folder);
  }
  // Last, so that the user is asked only about a name that passed everything else. The short
  // circuit calls askOverwrite for an existing file in a save dialog with ofOverwritePrompt and in
  // no other case; Execute relies on that to tell a declined prompt from other refusals.
  if (save && (options & ofOverwritePrompt) && file.exists() && !askOverwrite(name))
    return QStringLiteral("%1 is not to be replaced").arg(name);
  return {};
}

// Qt's file dialog, and message boxes titled like it.
class DesktopDialogHost : public DialogHost {
 public:
  std::optional<QString> AskFileName(bool save, TOpenOptions, const QString& current) override {
    QFileDialog dialog;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is asked by ConfirmOverwrite, with the other checks.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!current.isEmpty()) dialog.selectFile(current);
    const int result = dialog.exec();
    // Kept even when the user cancels; ConfirmOverwrite and ExplainRefusal title their boxes with
    // it, so they belong after a file or folder dialog.
    title_ = dialog.windowTitle();
    if (result != QDialog::Accepted) return std::nullopt;
    // value(0) gives an empty name for an empty list where first() would fail; Refusal then
    // answers it with "no file name".
    return dialog.selectedFiles().value(0);
  }

  std::optional<QStringList> AskFileNames(TOpenOptions, const QString& current) override {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!current.isEmpty()) dialog.selectFile(current);
    const int result = dialog.exec();
    title_ = dialog.windowTitle();
    if (result != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
  }

  std::optional<QString> AskFolder(const QString& title, const QString& current) override {
    QFileDialog dialog(QApplication::activeWindow(), title, current);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const int result = dialog.exec();
    title_ = dialog.windowTitle();
    if (result != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles().value(0);
  }

  bool ConfirmOverwrite(const QString& name) override {
    // No is the default button, so pressing Enter at once keeps the file; any reply but Yes counts
    // as a refusal.
    const auto reply = QMessageBox::question(
        nullptr, title_, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return reply == QMessageBox::Yes;
  }

  TExistingFile AskAppendOrReplace(const QString& name, const QString& question,
                                   const QString& replaceCaption) override {
    QMessageBox box(QMessageBox::Question, title_,
                    QStringLiteral("%1 already exists.\n%2").arg(name, question),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* append = box.addButton(QStringLiteral("Append"), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(replaceCaption, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(append);
    box.exec();
    // The buttons belong to box, so they are compared while it still lives. Cancel, Escape and
    // closing the box match neither pointer and end as efCancel.
    if (box.clickedButton() == append) return efAppend;
    if (box.clickedButton() == replace) return efReplace;
    return efCancel;
  }

  void ExplainRefusal(const QString& text) override { QMessageBox::warning(nullptr, title_, text); }

  // Over the window that asks, so it opens where the user looks.
  std::optional<QString> AskDevicePath(const QString& title, const QString& current) override {
    TDevicePicker picker(win32::ListSerialDevices(), current, QApplication::activeWindow());
    if (!title.isEmpty()) picker.setWindowTitle(title);
    picker.WatchDevices("/");
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.Path();
  }

  std::optional<QStringList> AskMacros(const QStringList& texts,
                                       const TMacroCheck& check) override {
    TMacroEditor editor(texts, check, QApplication::activeWindow());
    if (editor.exec() != QDialog::Accepted) return std::nullopt;
    return editor.Texts();
  }

  std::optional<QString> AskRate(const QString& current) override {
    bool ok = false;
    // Text that is no number becomes 0 through toInt(), which the input box raises to its minimum
    // of 1. The result is formatted from the int again, so it comes back as plain digits between 1
    // and 9999999.
    const int rate = QInputDialog::getInt(QApplication::activeWindow(), QStringLiteral("Baud"),
                                          QStringLiteral("Rate (bits per second):"),
                                          current.toInt(), 1, 9999999, 1, &ok);
    if (!ok) return std::nullopt;
    return QString::number(rate);
  }

 private:
  QString title_;  // of the last file dialog
};

// Built at the first call instead of at program start, and the same object afterwards, so title_
// carries over from one question to the next.
DesktopDialogHost& Desktop() {
  static DesktopDialogHost host;
  return host;
}

// Null stands for the desktop host. An installed host has to outlive its use here, or be taken out
// with SetDialogHost(nullptr) before it is destroyed.
DialogHost* current = nullptr;

}  // namespace

void SetDialogHost(DialogHost* host) {
  // A dialog already in its Execute loop holds a reference to the host it started with, so a
  // change takes effect from the next Execute.
  current = host;
}

DialogHost& CurrentDialogHost() {
  return current ? *current : Desktop();
}

TExistingFile AskExistingFile(const QString& name) {
  return CurrentDialogHost().AskAppendOrReplace(name, QStringLiteral("Append to it or replace it?"),
                                                QStringLiteral("Replace"));
}

TExistingFile AskExistingLog(const QString& name) {
  return CurrentDialogHost().AskAppendOrReplace(
      name, QStringLiteral("Add the log to its end, or replace what it holds?"),
      QStringLiteral("Overwrite"));
}

bool TOpenDialog::Execute() {
  const bool save = IsSave();
  DialogHost& host = CurrentDialogHost();
  // A save dialog ignores ofAllowMultiSelect and goes on with a single name.
  if (!save && (Options & ofAllowMultiSelect) != 0) return ExecuteMany();
  for (;;) {
    // FileName is written only on success, so cancelling leaves the earlier value, and after a
    // refusal the host starts again from that value, not from the refused name.
    const std::optional<QString> name = host.AskFileName(save, Options, FileName);
    if (!name) return false;
    bool declined = false;
    // Refusal returns a text for a declined prompt as for any other failure, so the lambda records
    // the user's No in declined, which is reset for each round.
    const QString refusal = Refusal(*name, Options, save, [&](const QString& existing) {
      declined = !host.ConfirmOverwrite(existing);
      return !declined;
    });
    if (refusal.isEmpty()) {
      FileName = *name;
      Files = QStringList{*name};
      return true;
    }
    // A declined replacement needs no further explanation.
    if (!declined) {
      QString text = refusal + QLatin1Char('.');
      // The refusal is not empty here, so there is a first character: "no file name" is shown as
      // "No file name."
      text[0] = text[0].toUpper();
      host.ExplainRefusal(text);
    }
  }
}

// The selection is taken whole or not at all: the first refused name stops the checks, is
// explained, and the host is asked for the entire list again.
bool TOpenDialog::ExecuteMany() {
  DialogHost& host = CurrentDialogHost();
  for (;;) {
    const std::optional<QStringList> names = host.AskFileNames(Options, FileName);
    if (!names) return false;
    // Treating an empty list as a refusal is what lets first() be called below without a further
    // check.
    QString refusal = names->isEmpty() ? QStringLiteral("no file name") : QString();
    for (const QString& name : *names) {
      if (!refusal.isEmpty()) break;
      // The callback is there for the signature; with save false, Refusal does not reach the
      // overwrite question.
      refusal = Refusal(name, Options, false, [](const QString&) { return true; });
    }
    if (refusal.isEmpty()) {
      Files = *names;
      FileName = names->first();
      return true;
    }
    QString text = refusal + QLatin1Char('.');
    text[0] = text[0].toUpper();
    host.ExplainRefusal(text);
  }
}

bool TFolderDialog::Execute() {
  DialogHost& host = CurrentDialogHost();
  for (;;) {
    const std::optional<QString> folder = host.AskFolder(Title, Folder);
    if (!folder) return false;
    // A missing path is no folder either, so it is explained and asked again; Folder changes only
    // once this holds.
    if (QFileInfo(*folder).isDir()) {
      Folder = *folder;
      return true;
    }
    host.ExplainRefusal(QStringLiteral("%1 is not a folder.").arg(*folder));
  }
}
