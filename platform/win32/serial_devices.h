// The serial devices present on this machine, for the device dialog. Linux
// only: the Windows build asks the system's device map instead and needs none
// of this.
//
// ListSerialDevices reads /dev and /sys and opens no device. It lists, in this
// order:
//   1. every link in /dev/serial/by-id whose device exists, by name: the names
//      udev gives USB adapters from their maker, model and serial number, which
//      stay the same whichever socket the adapter is in;
//   2. the /dev/ttyUSB<n>, /dev/ttyACM<n>, /dev/rfcomm<n> and /dev/ttyS<n> that
//      no such link leads to, kind by kind in that order and by number within a
//      kind (ttyUSB2 before ttyUSB10). A ttyS<n> only when it has a real UART:
//      the kernel makes ttyS0 .. ttyS31 whether or not a UART answers there, and
//      marks the absent ones with the serial core's "type" 0 (no UART found) or
//      leaves them without a bound driver.
// Each row carries what sysfs tells about its tty (/sys/class/tty/<name>),
// going up the parent chain from the tty's device: the first driver bound on
// the way (passing over the serial core's own "serial-base" devices, which
// Linux 6.3 and later put between a UART and its tty), and from the nearest
// USB device its idVendor:idProduct and product string. Anything unreadable
// reads as absent; the call never fails.
#pragma once

#include <string>
#include <vector>

namespace win32 {

struct SerialDeviceInfo {
  std::string path;     // the name to open: "/dev/serial/by-id/usb-..." or "/dev/ttyUSB0"
  std::string device;   // the device node it leads to ("/dev/ttyUSB0"); path itself when no link
  std::string driver;   // "ftdi_sio", "cdc_acm", "serial"; "" when none is bound or known
  std::string usbId;    // "0403:6001" in hex as sysfs gives it; "" for a device not on USB
  std::string product;  // "FT232R USB UART"; "" when the USB device gives no product string
};

// root is where the file system's root is taken to be: "/" on a running
// system, a folder holding a made-up dev/ and sys/ in tests. Every path read
// is root + the path; links are followed inside that tree (sysfs and udev
// make relative ones), and the rows give paths as seen from root ("/dev/...").
std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& root = "/");

}  // namespace win32
