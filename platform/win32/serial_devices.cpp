// The serial devices present: /dev for the names, /sys for what they are.
#include "win32/serial_devices.h"

#include "win32/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// The kernel names listed when no stable name leads to them, in listing order.
constexpr const char* kKernelPrefixes[] = {"ttyUSB", "ttyACM", "rfcomm", "ttyS"};
constexpr int kUartKind = 3;  // ttyS: listed only with a real UART

// sysfs attributes are one short line; anything longer is cut.
constexpr std::size_t kAttributeSize = 256;

struct KernelName {
  int kind = -1;       // index into kKernelPrefixes; -1: not a name listed
  std::string number;  // the digits after the prefix
};

KernelName ParseKernelName(const std::string& name) {
  for (int kind = 0; kind < static_cast<int>(std::size(kKernelPrefixes)); ++kind) {
    const std::string prefix = kKernelPrefixes[kind];
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return {};
    return {kind, digits};
  }
  return {};
}

// By kind, then by number: shorter digit strings are smaller numbers.
bool KernelOrder(const std::pair<KernelName, std::string>& a,
                 const std::pair<KernelName, std::string>& b) {
  if (a.first.kind != b.first.kind) return a.first.kind < b.first.kind;
  if (a.first.number.size() != b.first.number.size())
    return a.first.number.size() < b.first.number.size();
  return a.first.number < b.first.number;
}

// The names in a directory, without "." and ".."; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(stream);
  return names;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The path with every link followed; "" when something on the way is missing.
std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// The last piece of what a link points to ("ftdi_sio" for a driver link).
std::string LinkName(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::string();
  const std::string text(target, static_cast<std::size_t>(n));
  return text.substr(text.rfind('/') + 1);
}

// One sysfs attribute, without its line end; "" when it cannot be read.
std::string ReadAttribute(const std::string& path) {
  struct stat info {};
  const int fd = OpenWithoutWaiting(path.c_str(), O_RDONLY, 0, FileKinds::kRegular, &info);
  if (fd < 0) return std::string();
  char buffer[kAttributeSize];
  const ssize_t n = RetryOnEintr([&] { return ::read(fd, buffer, sizeof buffer); });
  ::close(fd);
  if (n <= 0) return std::string();
  std::string text(buffer, static_cast<std::size_t>(n));
  const auto end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// Paths under the tree's root, and back.
class Tree {
 public:
  explicit Tree(std::string root) : root_(std::move(root)) {
    if (root_ == "/") root_.clear();  // "/" + "/dev" would read "//dev"
  }
  std::string At(const std::string& absolute) const { return root_ + absolute; }
  // The path as seen from the root; "" when it lies outside the tree.
  std::string FromRoot(const std::string& real) const {
    if (root_.empty()) return real;
    if (real.size() <= root_.size() || real.compare(0, root_.size(), root_) != 0 ||
        real[root_.size()] != '/')
      return std::string();
    return real.substr(root_.size());
  }

 private:
  std::string root_;  // canonical, "" for the real root
};

// What sysfs says about the tty of that kernel name, walking up from the
// tty's device (a USB interface, a USB-serial port, a UART) inside /sys.
void Describe(const Tree& tree, const std::string& name, SerialDeviceInfo* row) {
  std::string dir = tree.FromRoot(Canonical(tree.At("/sys/class/tty/" + name + "/device")));
  for (; dir.size() > 5 && dir.compare(0, 5, "/sys/") == 0; dir.erase(dir.rfind('/'))) {
    // Since Linux 6.3 the serial core puts a port and a controller device of
    // its own ("serial-base", drivers "port" and "ctrl") between a UART's
    // tty and the UART: the driver worth naming is the one above them.
    if (row->driver.empty() && LinkName(tree.At(dir + "/subsystem")) != "serial-base")
      row->driver = LinkName(tree.At(dir + "/driver"));
    const std::string vendor = ReadAttribute(tree.At(dir + "/idVendor"));
    const std::string product = ReadAttribute(tree.At(dir + "/idProduct"));
    if (!vendor.empty() && !product.empty()) {
      row->usbId = vendor + ":" + product;
      row->product = ReadAttribute(tree.At(dir + "/product"));
      return;
    }
  }
}

// The kernel makes every ttyS whether a UART is there or not; the serial core
// reports type 0 (PORT_UNKNOWN) for one that is not.
bool HasUart(const Tree& tree, const std::string& name) {
  const std::string tty = tree.At("/sys/class/tty/" + name);
  if (LinkName(tty + "/device/driver").empty()) return false;
  const std::string type = ReadAttribute(tty + "/type");
  return !type.empty() && std::strtol(type.c_str(), nullptr, 10) != 0;
}

}  // namespace

std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& root) {
  const std::string realRoot = Canonical(root);
  if (realRoot.empty()) return {};
  const Tree tree(realRoot);
  std::vector<SerialDeviceInfo> rows;
  std::set<std::string> named;  // devices listed under a stable name

  const std::string byId = "/dev/serial/by-id";
  std::vector<std::string> links = DirectoryEntries(tree.At(byId));
  std::sort(links.begin(), links.end());
  for (const std::string& link : links) {
    const std::string device = tree.FromRoot(Canonical(tree.At(byId + "/" + link)));
    if (device.empty()) continue;  // a link left behind by a device gone, or out of the tree
    SerialDeviceInfo row;
    row.path = byId + "/" + link;
    row.device = device;
    Describe(tree, device.substr(device.rfind('/') + 1), &row);
    rows.push_back(std::move(row));
    named.insert(device);
  }

  std::vector<std::pair<KernelName, std::string>> kernel;
  for (const std::string& name : DirectoryEntries(tree.At("/dev"))) {
    KernelName parsed = ParseKernelName(name);
    if (parsed.kind >= 0) kernel.emplace_back(std::move(parsed), name);
  }
  std::sort(kernel.begin(), kernel.end(), KernelOrder);
  for (const auto& [parsed, name] : kernel) {
    const std::string path = "/dev/" + name;
    if (!Exists(tree.At(path)) || named.count(tree.FromRoot(Canonical(tree.At(path)))) != 0)
      continue;
    if (parsed.kind == kUartKind && !HasUart(tree, name)) continue;
    SerialDeviceInfo row;
    row.path = path;
    row.device = path;
    Describe(tree, name, &row);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace win32
