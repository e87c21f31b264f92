// The open and save dialogs, the folder dialog, and the host that the
// window's dialogs ask (the device and macros dialogs' components are in
// vcl/device_dialog.h and vcl/macros_dialog.h). Execute() asks the dialog host
// for a file name (by default a modal file dialog of Qt) and returns true with
// FileName set when the user confirmed one that the Options accept. An open
// dialog with ofAllowMultiSelect takes several files: Files lists them all
// (FileName is the first), each checked by the Options.
//
// The save dialog honours its Options the way the system's dialog does:
// ofOverwritePrompt asks before an existing file is replaced, ofPathMustExist
// accepts only a file in an existing folder, ofNoReadOnlyReturn refuses a
// read-only file or a file in a folder without write access; ofFileMustExist
// refuses a missing file in either dialog, and neither accepts a folder. A
// refused name is explained (a declined replacement needs no explanation) and
// the host asked again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofAllowMultiSelect = 1u << 9,
  ofPathMustExist = 1u << 11,
  ofFileMustExist = 1u << 12,
  ofNoReadOnlyReturn = 1u << 15,
  ofEnableSizing = 1u << 19,
};
using TOpenOptions = unsigned;

// What to do with a file that is already there before writing into it.
enum TExistingFile : int {
  efAppend = 0,   // keep what it holds and write after it (the default)
  efReplace = 1,  // empty it first
  efCancel = 2,   // leave it alone and write nothing
};

// What is wrong with a macro text, or an empty text when nothing is.
using TMacroCheck = std::function<QString(const QString&)>;

class TOpenDialog {
 public:
  virtual ~TOpenDialog() = default;
  bool Execute();
  QString FileName;
  QStringList Files;  // every file chosen; FileName alone without ofAllowMultiSelect
  // The toolkit's defaults: the read-only check box hidden, resizable.
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

 protected:
  virtual bool IsSave() const { return false; }

 private:
  bool ExecuteMany();
};

class TSaveDialog : public TOpenDialog {
 protected:
  bool IsSave() const override { return true; }
};

// Asks for an existing folder, starting at Folder; true with Folder set when
// the user chose one. A name that is no folder is explained and asked again.
class TFolderDialog {
 public:
  bool Execute();
  QString Folder;
  QString Title;
};

// Where the dialogs meet the user. The desktop host shows Qt's file dialog
// and message boxes; a test installs a scripted one (platform/testing).
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Asks for a file name, starting at current (empty: none); nullopt when the
  // user cancels.
  virtual std::optional<QString> AskFileName(bool save, TOpenOptions options,
                                             const QString& current) = 0;
  // Asks for one or more existing files to open, starting at current;
  // nullopt when the user cancels.
  virtual std::optional<QStringList> AskFileNames(TOpenOptions options, const QString& current) = 0;
  // Asks for a folder, starting at current; nullopt when the user cancels.
  virtual std::optional<QString> AskFolder(const QString& title, const QString& current) = 0;
  // Asks whether the existing file name may be replaced.
  virtual bool ConfirmOverwrite(const QString& name) = 0;
  // Asks whether to append to the existing file name or replace it, in the
  // words of question, the replacing button reading replaceCaption; Append
  // is the default answer, closing the question cancels.
  virtual TExistingFile AskAppendOrReplace(const QString& name, const QString& question,
                                           const QString& replaceCaption) = 0;
  // Tells why the chosen name was refused, before the next AskFileName.
  virtual void ExplainRefusal(const QString& text) = 0;
  // Asks for the path of a serial device, showing the devices present and
  // starting at current (the port's device now), under title (which port it
  // is for); nullopt when the user cancels. The desktop's host shows
  // TDevicePicker (vcl/device_dialog.h).
  virtual std::optional<QString> AskDevicePath(const QString& title, const QString& current) = 0;
  // Asks for the twelve macro texts, starting at texts, with check telling
  // what is wrong with one (an empty text: nothing); nullopt when the user
  // cancels. The desktop's host shows TMacroEditor (vcl/macros_dialog.h).
  virtual std::optional<QStringList> AskMacros(const QStringList& texts,
                                               const TMacroCheck& check) = 0;
  // Asks for a line rate as a whole number, starting at current; nullopt when
  // the user cancels. The text is the caller's to check.
  virtual std::optional<QString> AskRate(const QString& current) = 0;
};

// Asks the current host about an existing file (AskAppendOrReplace): a
// capture's Append or Replace, and a text log's Append or Overwrite.
TExistingFile AskExistingFile(const QString& name);
TExistingFile AskExistingLog(const QString& name);

// nullptr restores the desktop host. The host is not owned.
void SetDialogHost(DialogHost* host);
DialogHost& CurrentDialogHost();
