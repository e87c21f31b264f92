// The macros dialog: the twelve F-key texts, checked as they are typed.
//
// TMacrosDialog is the component the window holds, like the file dialogs:
// Execute() asks the dialog host (vcl/dialogs.h) to edit Texts, the lines of
// F1 to F12, with Check telling what is wrong with one text; it returns true
// with Texts set to the twelve lines when the user confirms, false with Texts
// unchanged when the user cancels.
//
// TMacroEditor is the dialog the desktop's host shows: one labelled line per
// key with the fault of its text beside it, recomputed at each change. OK
// (and Enter) is disabled while any line has a fault, so only texts that
// Check accepts come back. The first line holds the keyboard at the start.
#pragma once

#include "vcl/dialogs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TMacrosDialog {
 public:
  bool Execute();
  QStringList Texts;  // F1 .. F12
  TMacroCheck Check;
};

class TMacroEditor : public QDialog {
 public:
  static constexpr int kLines = 12;

  // texts beyond the twelfth are ignored, missing ones start empty; an empty
  // check accepts every text.
  TMacroEditor(const QStringList& texts, TMacroCheck check, QWidget* parent = nullptr);

  QStringList Texts() const;  // the twelve lines as typed
  bool HasFault() const;

  std::array<QLineEdit*, kLines> Edits{};
  std::array<QLabel*, kLines> Faults{};  // the fault beside each line, or empty
  QDialogButtonBox* Buttons = nullptr;

 private:
  void CheckLine(int index);

  TMacroCheck FCheck;
};
