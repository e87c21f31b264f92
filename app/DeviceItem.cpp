#include "app/DeviceItem.h"

#include "app/MainDlg.h"
#include "app/MenuItems.h"
#include "settings/StartDevice.h"

#include <QFile>
#include <QMenu>

#include <cstdio>
#include <cstring>

TDeviceItem::TDeviceItem(TMainForm& form) : FForm(form) {
  FForm.COM1->addSeparator();
  Device1 = AddItem(FForm.COM1, QStringLiteral("Device..."), [this] { Device1Click(); });
}

// The port name a device is chosen for: the port in use when its name leads
// to a device (COM1 to COM9, or a name "PORTS" maps), else COM2, so that
// whatever "COM" holds (a path, say) never becomes a key of "PORTS"; nor does
// the name a device of the command line opens under.
std::string TDeviceItem::DevicePortName() const {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  char device[kDevicePathSize] = {};
  if (port != nullptr && !port->NameCut() && !IsStartPortName(port->Name()) &&
      GetCommPortPathA(port->Name(), device, sizeof device) != 0)
    return port->Name();
  return "COM2";
}

// Asks which device the port name in use opens, starting at the one it opens
// now; the dialog's title says which port that is.
void TDeviceItem::Device1Click() {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  if (port == nullptr) return;
  const std::string name = DevicePortName();
  char device[kDevicePathSize] = {};
  GetCommPortPathA(name.c_str(), device, sizeof device);
  DeviceDialog1.FileName = QFile::decodeName(device);
  DeviceDialog1.Title = QStringLiteral("Device for ") + QString::fromStdString(name);
  if (name != port->Name())
    DeviceDialog1.Title +=
        QStringLiteral(" (%1 is not a port name)").arg(QString::fromLatin1(port->Name()));
  bool chosen = false;
  FForm.FView.WithoutCaret([&] { chosen = DeviceDialog1.Execute(); });
  if (chosen) ChangeDevice(QFile::encodeName(DeviceDialog1.FileName).constData());
}

// Maps the port name in use (DevicePortName) to the device at path for the
// rest of the session, and opens the port there as the COM items open a port.
// The settings file gets the device only once it opened (KeepOpenedDevice):
// a path typed wrong must not cost the next start the device that worked.
// The device the open port already uses only beeps; a closed or vanished one
// is opened afresh.
void TDeviceItem::ChangeDevice(const char* path) {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  if (port == nullptr || path == nullptr) {
    MessageBeep(kDefaultBeep);
    return;
  }
  // SetPortName copies from its argument into the port object.
  char name[sizeof port->FName];
  std::snprintf(name, sizeof name, "%s", DevicePortName().c_str());
  char device[kDevicePathSize] = {};
  GetCommPortPathA(name, device, sizeof device);
  const bool inUse = std::strcmp(name, port->Name()) == 0 && std::strcmp(device, path) == 0 &&
                     port->IsOpen() && port->Detached() == 0;
  // A name or path the settings file could not hold is refused before the
  // port is touched.
  if (inUse || !SetCommPortPathA(name, path)) {
    MessageBeep(kDefaultBeep);
    return;
  }
  FDialogDevices[name] = path;
  FForm.SwitchPort(name);
}

void TDeviceItem::KeepOpenedDevice() {
  const std::unique_ptr<TComPort>& port = FForm.FPort;
  if (port == nullptr || !port->IsOpen()) return;
  const auto chosen = FDialogDevices.find(port->Name());
  if (chosen != FDialogDevices.end()) FChosenDevices[chosen->first] = chosen->second;
}
