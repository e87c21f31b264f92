// A shown window on a scripted COM2 in a fresh directory, its settings file
// holding settings (none when empty), timer stopped.
#pragma once

#include "app/MainDlg.h"
#include "testing/recording_ui_host.h"
#include "testing/scripted_serial.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

struct BenchForm {
  explicit BenchForm(const std::string& settings = std::string()) {
    QDir::setCurrent(dir.path());
    if (!settings.empty()) {
      QFile file(dir.filePath(QStringLiteral("vellix.ini")));
      if (file.open(QIODevice::WriteOnly)) file.write(settings.c_str());
    }
    com2 = testing_seams::ScriptedSerial::Attach("COM2");
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->Timer1.stop();
    form->show();
    QApplication::processEvents();
  }
  ~BenchForm() {
    form->FormClose(form.get());
    form.reset();
    MainForm = nullptr;
    testing_seams::ScriptedSerial::DetachAll();
  }
  QTemporaryDir dir;
  testing_seams::RecordingUiHost ui;
  std::shared_ptr<testing_seams::ScriptedSerial> com2;
  std::unique_ptr<TMainForm> form;
};
