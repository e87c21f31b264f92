// The program's entry: the application object, the main window, the message
// loop. No command-line arguments are used.
#include "app/MainDlg.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    TMainForm form;
    MainForm = &form;
    form.show();
    application.exec();
    MainForm = nullptr;
  } catch (const std::exception& error) {
    MainForm = nullptr;
    MessageBoxA(nullptr, error.what(), "Brakmo - Terminal V 1.00", MB_OK | MB_ICONHAND);
  } catch (...) {
    MainForm = nullptr;
    MessageBoxA(nullptr, "Unknown exception.", "Brakmo - Terminal V 1.00", MB_OK | MB_ICONHAND);
  }
  return 0;
}
