// The COM menu's "Device...": which device the port name in use opens, chosen
// from the devices present or typed, for the rest of the session; the
// settings file's "PORTS" gets it at close, once it opened (a path typed
// wrong must not cost the next start the device that worked).
#pragma once

#include "vcl/device_dialog.h"

#include <map>
#include <string>

class QAction;
class TMainForm;

class TDeviceItem {
 public:
  // Adds "Device..." to the COM menu, after a separator.
  explicit TDeviceItem(TMainForm& form);

  QAction* Device1 = nullptr;
  TDeviceDialog DeviceDialog1;
  // The device paths chosen that opened, by the port name they were chosen
  // for; SaveSettings writes them into "PORTS" at close. A path the port
  // refused is not among them; should it open later in the session, it joins
  // them. The device the dialog last chose for each port name, opened or not.
  std::map<std::string, std::string> FChosenDevices;
  std::map<std::string, std::string> FDialogDevices;

  void Device1Click();
  // Maps the port name in use to the device at path and opens the port
  // there as the COM items open a port.
  void ChangeDevice(const char* path);
  // The port name the dialog maps: the port in use, or COM2 when its name
  // leads to no device.
  std::string DevicePortName() const;
  // Once the port is open on the device the dialog chose for its name, that
  // device is kept for the settings file.
  void KeepOpenedDevice();

 private:
  TMainForm& FForm;
};
