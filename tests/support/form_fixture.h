// A window under test: a fresh temporary current directory (so the settings
// file is the test's own), a recording UI host, scripted dialogs and a
// scripted serial device mapped to COM2, the default port. The form is built
// by Create(), after the test has had its chance to script the device or
// write a settings file. A test of several cases starts each one with
// Recreate(), or with Discard() when the case scripts devices before Create().
#pragma once

#include "app/MainDlg.h"
#include "testing/dialog_script.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    oldDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    com2 = testing_seams::ScriptedSerial::Attach("COM2");
  }

  void TearDown() override {
    CloseForm();
    testing_seams::ScriptedSerial::DetachAll();
    QDir::setCurrent(oldDir);
  }

  // Closes and destroys the form, if there is one, and starts the devices
  // afresh as SetUp left them: a new COM2, nothing else attached. The settings
  // file stays; since the close saves a changed port or rate into it, a case
  // writes its own settings after this.
  void Discard() {
    CloseForm();
    testing_seams::ScriptedSerial::DetachAll();
    com2 = testing_seams::ScriptedSerial::Attach("COM2");
  }

  // A new window over fresh devices and the settings file as it is.
  TMainForm& Recreate() {
    Discard();
    return Create();
  }

  // Writes vellix.ini in the test's directory.
  void WriteSettings(const std::string& text) {
    QFile f(dir.filePath("vellix.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }

  // The caret was dropped around a file dialog (the recorded caret calls
  // start there) and stands again, shown, at the cursor's cell.
  void ExpectCaretRecreated(TMainForm& f) {
    const auto& calls = ui.caretCalls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, "DestroyCaret");
    EXPECT_EQ(calls[1].call, "CreateCaret");
    EXPECT_EQ(calls[1].a, 2);
    EXPECT_EQ(calls[1].b, f.FCaretHeight);
    EXPECT_EQ(calls[2].call, "SetCaretPos");
    EXPECT_EQ(calls[2].a, f.FCellWidth * (f.FTextScreen.FCursor % 80 + 1));
    EXPECT_EQ(calls[2].b, f.FCellHeight * (f.FTextScreen.FCursor / 80 + 1));
    EXPECT_EQ(calls.back().call, "ShowCaret");
    EXPECT_EQ(calls.back().result, TRUE);
  }

  TMainForm& Create(const TStartOptions& options = TStartOptions()) {
    form = std::make_unique<TMainForm>(options);
    MainForm = form.get();
    return *form;
  }

  void CloseForm() {
    if (form) {
      form->FormClose(form.get());
      form.reset();
    }
    MainForm = nullptr;
  }

  QTemporaryDir dir;
  QString oldDir;
  testing_seams::RecordingUiHost ui;
  testing_seams::DialogScript dialogs;
  std::shared_ptr<testing_seams::ScriptedSerial> com2;
  std::unique_ptr<TMainForm> form;
};
