// The device dialog: which serial device a port name opens.
//
// TDeviceDialog is the component the window holds, like the file dialogs:
// Execute() asks the dialog host (vcl/dialogs.h) for a path, starting at
// FileName, and returns true with FileName set to the path chosen, blanks
// around it dropped; false, FileName unchanged, when the user cancels or
// chooses nothing.
//
// TDevicePicker is the dialog the desktop's host shows: the serial devices
// present (win32/serial_devices.h), one row each with what the system tells
// about it, above an editable path field. The field starts with the current
// device, selected and holding the keyboard focus, so typing a path replaces
// it and Enter chooses it; a pseudo-terminal or any other path may be typed.
// Choosing a row puts its path in the field; a double click or Enter on a row
// chooses it. OK is disabled while the field is blank. While it is open it
// watches the device folders (WatchDevices) and lists the devices again
// when they change, leaving the field as it is.
#pragma once

#include "win32/serial_devices.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

class QDialogButtonBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QTreeWidget;

class TDeviceDialog {
 public:
  bool Execute();
  QString FileName;  // the device the dialog starts at; the path chosen
  QString Title;     // which port the device is for; empty: "Device"
};

class TDevicePicker : public QDialog {
 public:
  // The list's columns, left to right.
  enum TColumn : int { dcPath, dcDevice, dcDriver, dcUsbId, dcProduct, dcCount };

  TDevicePicker(const std::vector<win32::SerialDeviceInfo>& devices, const QString& current,
                QWidget* parent = nullptr);

  // The field's text without blanks around it.
  QString Path() const;
  // Lists devices in place of the rows shown; the field stays.
  void SetDevices(const std::vector<win32::SerialDeviceInfo>& devices);
  // Lists the devices under root (win32::ListSerialDevices) again a second
  // after its dev/ or dev/serial/by-id changed.
  void WatchDevices(const std::string& root);

  QLabel* ListLabel = nullptr;
  QTreeWidget* DeviceList = nullptr;
  QLineEdit* PathEdit = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  void WatchFolders();
  std::string FRoot;
  QFileSystemWatcher* FWatcher = nullptr;  // owned by the dialog, made by WatchDevices
  QTimer FRelist;
};
