// The serial devices present, listed from a made-up /dev and /sys tree in a
// temporary folder: which names are listed, in which order, and what sysfs
// tells about each.
#include "win32/serial_devices.h"

#include "support/fake_tree.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace win32 {

// Placed in namespace win32, next to the type, so that argument-dependent lookup finds it when
// GoogleTest compares two vectors of rows. Every field compared here has to match.
bool operator==(const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
  return std::tie(a.path, a.device, a.driver, a.usbId, a.product) ==
         std::tie(b.path, b.device, b.driver, b.usbId, b.product);
}

// GoogleTest finds this by the same lookup and uses it in failure messages, which would otherwise
// show the rows as raw bytes.
void PrintTo(const SerialDeviceInfo& d, std::ostream* os) {
  *os << "{" << d.path << ", " << d.device << ", " << d.driver << ", " << d.usbId << ", "
      << d.product << "}";
}

}  // namespace win32

namespace {

using win32::SerialDeviceInfo;

// A USB device with one interface, as sysfs shows them.
const std::string kUsb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";
// Built from kUsb at start-up, so it must stay below it: strings in one source file are
// initialised in the order they are defined. kTrees in turn needs these paths ready.
const std::string kAcm = kUsb + "/1-2:1.0";
// A UART since Linux 6.3: tty -> serial-base port -> serial-base controller -> the UART.
const std::string kUart = "sys/devices/pnp0/00:01";
const std::string kUartPort = kUart + "/00:01:0/00:01:0.0";

struct TreeCase {
  const char* name;
  // Paths relative to the temporary root, handed to MakeTreeEntry one by one. An entry is a bare
  // path, a link written with an arrow and its target, or a path followed by a colon, a blank and
  // the file's text.
  std::vector<std::string> tree;
  // Expected rows in listing order. Their paths start at /dev, without the temporary root in
  // front.
  std::vector<SerialDeviceInfo> rows;
};

// For the USB adapter, the ids come from the nearest folder above the interface that has them:
// 0403:6001 from 1-1, not 1d6b:0002 from usb1 further up. Its stable name replaces /dev/ttyUSB0 as
// the path, so the device gives one row, not two. For ttyS0 the nearest drivers are port and ctrl
// on the serial-base bus; these are passed over until the pnp device gives "serial". ttyUSB2
// precedes ttyUSB10 because 2 is less than 10, though as text it would follow. ttyUSBx has no
// number and is left out.
const TreeCase kTrees[] = {
    {"nothing", {"dev/tty0", "dev/console"}, {}},
    {"a USB adapter under its stable name only",
     {
         "dev/ttyUSB0",
         "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> ../../ttyUSB0",
         "sys/class/tty/ttyUSB0 -> ../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/"
         "ttyUSB0/tty/ttyUSB0",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0/device -> "
         "../../../ttyUSB0",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/driver -> "
         "../../../../../../../bus/usb-serial/drivers/ftdi_sio",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/driver -> "
         "../../../../../../bus/usb/drivers/ftdi_sio",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/idVendor: 0403",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/idProduct: 6001",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/product: FT232R USB UART",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/idVendor: 1d6b",
         "sys/devices/pci0000:00/0000:00:14.0/usb1/idProduct: 0002",
     },
     {{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0", "ftdi_sio",
       "0403:6001", "FT232R USB UART"}}},
    {"kinds in order, numbers by value, only the UARTs that answer",
     {
         "dev/ttyS0",
         "dev/ttyS1",
         "dev/ttyS2",
         "dev/ttyS3",
         "dev/ttyUSB10",
         "dev/ttyUSB2",
         "dev/ttyUSBx",
         "dev/ttyACM0",
         "dev/rfcomm0",
         "dev/ttyAMA0",
         // ttyS0 answers, behind the serial core's own port and controller devices.
         "sys/class/tty/ttyS0/device -> ../../../devices/pnp0/00:01/00:01:0/00:01:0.0",
         "sys/class/tty/ttyS0/type: 4",
         kUartPort + "/driver -> ../../../../../bus/serial-base/drivers/port",
         kUartPort + "/subsystem -> ../../../../../bus/serial-base",
         kUart + "/00:01:0/driver -> ../../../../bus/serial-base/drivers/ctrl",
         kUart + "/00:01:0/subsystem -> ../../../../bus/serial-base",
         kUart + "/driver -> ../../../bus/pnp/drivers/serial",
         kUart + "/subsystem -> ../../../bus/pnp",
         // ttyS1 has a driver but no UART, ttyS2 a UART type but no driver, ttyS3 no sysfs.
         "sys/class/tty/ttyS1/device -> ../../../devices/platform/serial8250",
         "sys/class/tty/ttyS1/type: 0",
         "sys/devices/platform/serial8250/driver -> ../../../bus/platform/drivers/serial8250",
         "sys/class/tty/ttyS2/type: 4",
         // ttyACM0's device is the USB interface itself.
         "sys/class/tty/ttyACM0/device -> ../../../devices/pci0000:00/0000:00:14.0/usb1/1-2/"
         "1-2:1.0",
         kAcm + "/driver -> ../../../../../../bus/usb/drivers/cdc_acm",
         kUsb + "/idVendor: 2341",
         kUsb + "/idProduct: 0043",
         kUsb + "/product: Arduino Uno",
         "sys/class/tty/rfcomm0/dev: 216:0",
     },
     {{"/dev/ttyUSB2", "/dev/ttyUSB2", "", "", ""},
      {"/dev/ttyUSB10", "/dev/ttyUSB10", "", "", ""},
      {"/dev/ttyACM0", "/dev/ttyACM0", "cdc_acm", "2341:0043", "Arduino Uno"},
      {"/dev/rfcomm0", "/dev/rfcomm0", "", "", ""},
      {"/dev/ttyS0", "/dev/ttyS0", "serial", "", ""}}},
    {"a stable name whose device is gone, and one leading out of the tree",
     {
         "dev/ttyUSB0",
         "dev/serial/by-id/usb-gone-if00-port0 -> ../../ttyUSB1",
         "dev/serial/by-id/usb-outside-if00-port0 -> /dev/null",
     },
     {{"/dev/ttyUSB0", "/dev/ttyUSB0", "", "", ""}}},
};

TEST(SerialDevicesTest, TreesGiveTheirRows) {
  for (const TreeCase& c : kTrees) {
    SCOPED_TRACE(c.name);
    // A new root for each case, so devices of one tree cannot show up in the next.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A symbolic link can be made before its target exists, so entries may stand in any order, and
    // a dangling link is a valid entry.
    for (const std::string& entry : c.tree) MakeTreeEntry(root.path(), entry);
    // Comparing whole vectors checks the order and the number of rows as well as their fields, so
    // an extra device fails the case too.
    EXPECT_EQ(win32::ListSerialDevices(root.path().toStdString()), c.rows);
  }
}

// A root that does not exist gives an empty list, the same answer as a tree without serial
// devices, so a caller cannot tell the two apart by the result.
TEST(SerialDevicesTest, AMissingRootListsNothing) {
  EXPECT_TRUE(win32::ListSerialDevices("/no/such/root").empty());
}

}  // namespace
