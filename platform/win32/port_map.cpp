// Port names: the map from "COM" names to device paths (given whole or one
// name at a time), the test overlay and registered test devices, and the one
// function that opens a device path.
#include "win32/comm_device.h"
#include "win32/errors.h"
#include "win32/handle_table.h"
#include "win32/network_address.h"
#include "win32/network_device.h"
#include "win32/posix_io.h"
#include "win32/termios_device.h"
#include "win32/trim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

std::mutex mapLock;
std::map<std::string, std::string> settingsMap;             // upper-case port name -> path
std::map<std::string, std::string> overlayMap;              // upper-case port name -> path
std::map<std::string, CommDeviceOpener> registeredDevices;  // path -> opener

// The device namespace that Windows programs open their ports through.
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr std::size_t kDevicePrefixLength = sizeof kDevicePrefix - 1;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "COM" followed by one or more digits, in any case.
bool HasComForm(const std::string& upperName) {
  if (upperName.size() < 4 || upperName.compare(0, 3, "COM") != 0) return false;
  for (std::size_t i = 3; i < upperName.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(upperName[i]))) return false;
  }
  return true;
}

// Caller holds mapLock.
const std::string* FindMapped(const std::string& upperName) {
  auto overlay = overlayMap.find(upperName);
  if (overlay != overlayMap.end()) return &overlay->second;
  auto mapped = settingsMap.find(upperName);
  if (mapped != settingsMap.end()) return &mapped->second;
  return nullptr;
}

}  // namespace

void RegisterCommDevice(const std::string& path, CommDeviceOpener opener) {
  std::lock_guard<std::mutex> guard(mapLock);
  if (opener) {
    registeredDevices[path] = std::move(opener);
  } else {
    registeredDevices.erase(path);
  }
}

void SetPortOverlay(const std::string& portName, const std::string& path) {
  std::lock_guard<std::mutex> guard(mapLock);
  if (path.empty()) {
    overlayMap.erase(Upper(portName));
  } else {
    overlayMap[Upper(portName)] = path;
  }
}

void ClearCommSeams() {
  std::lock_guard<std::mutex> guard(mapLock);
  overlayMap.clear();
  registeredDevices.clear();
}

bool IsPortName(const char* name) {
  if (name == nullptr) return false;
  bool isPort = false;
  ResolvePortName(name, &isPort);
  return isPort;
}

std::string ResolvePortName(const std::string& name, bool* isPort) {
  const bool deviceNamespace = name.compare(0, kDevicePrefixLength, kDevicePrefix) == 0;
  const std::string upper = Upper(deviceNamespace ? name.substr(kDevicePrefixLength) : name);
  {
    std::lock_guard<std::mutex> guard(mapLock);
    if (const std::string* path = FindMapped(upper)) {
      if (isPort != nullptr) *isPort = true;
      return *path;
    }
  }
  const bool comForm = HasComForm(upper);
  if (isPort != nullptr) *isPort = deviceNamespace || comForm;
  if (comForm && upper.size() == 4 && upper[3] >= '1' && upper[3] <= '9') {
    return std::string("/dev/ttyS") + static_cast<char>(upper[3] - 1);
  }
  return std::string();
}

int OpenPortDescriptor(const std::string& path, DWORD* error) {
  struct stat info {};
  const int fd =
      OpenWithoutWaiting(path.c_str(), O_RDWR | O_NONBLOCK, 0, FileKinds::kCharacterDevice, &info);
  if (fd == kRefusedKind) {
    // A port name never reaches an ordinary file, directory or pipe.
    *error = ERROR_FILE_NOT_FOUND;
    return -1;
  }
  if (fd < 0) {
    *error = PortOpenError(errno, path);
    return -1;
  }
  if (RetryOnEintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) < 0) {
    *error = PortOpenError(errno, path);
    ::close(fd);
    return -1;
  }
  // Keeps out programs that do not take the lock; a device without the
  // request (or root, whom it does not stop) still opens.
  (void)::ioctl(fd, TIOCEXCL);
  return fd;
}

void ClosePortDescriptor(int fd) {
  if (fd < 0) return;
  (void)::ioctl(fd, TIOCNXCL);  // refused by a device without it: nothing to clear
  (void)::flock(fd, LOCK_UN);
  ::close(fd);  // never retried: the descriptor is released even on EINTR
}

std::unique_ptr<KernelObject> OpenCommObject(const char* name, DWORD access, DWORD share,
                                             DWORD* error) {
  ClearPortOpenError();
  bool isPort = false;
  const std::string path = ResolvePortName(name != nullptr ? name : "", &isPort);
  if (!isPort || path.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  CommDeviceOpener opener;
  {
    std::lock_guard<std::mutex> guard(mapLock);
    auto it = registeredDevices.find(path);
    if (it != registeredDevices.end()) opener = it->second;
  }
  std::unique_ptr<CommDevice> device;
  NetworkAddress address;
  if (opener) {
    device = opener(error);
  } else if (ParseNetworkAddress(path, &address)) {
    device = OpenNetworkDevice(address, error);
  } else if (LooksLikeNetworkAddress(path)) {
    *error = ERROR_FILE_NOT_FOUND;  // a malformed address opens nothing
  } else {
    device = OpenTermiosDevice(path, error);
  }
  if (!device) return nullptr;
  return MakeCommObject(std::move(device));
}

}  // namespace win32

void SetCommPortMapA(LPCSTR pairs) {
  std::map<std::string, std::string> fresh;
  for (const char* entry = pairs; entry != nullptr && *entry != '\0';
       entry += std::strlen(entry) + 1) {
    const std::string line(entry);
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = win32::Upper(win32::TrimBlanks(line.substr(0, equals)));
    const std::string value = win32::TrimBlanks(line.substr(equals + 1));
    if (key.empty() || value.empty()) continue;
    fresh.emplace(key, value);  // the first entry of a name wins
  }
  std::lock_guard<std::mutex> guard(win32::mapLock);
  win32::settingsMap.swap(fresh);
}

BOOL SetCommPortPathA(LPCSTR name, LPCSTR path) {
  const std::string key = name != nullptr ? win32::Upper(win32::TrimBlanks(name)) : std::string();
  const std::string value = path != nullptr ? win32::TrimBlanks(path) : std::string();
  if (key.empty() || value.empty() || key.find_first_of("=\r\n") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(win32::mapLock);
  win32::settingsMap[key] = value;
  return TRUE;
}

DWORD GetCommPortPathA(LPCSTR name, LPSTR path, DWORD size) {
  bool isPort = false;
  std::string device = win32::ResolvePortName(name != nullptr ? name : "", &isPort);
  if (!isPort) device.clear();
  std::size_t n = 0;
  if (path != nullptr && size > 0) {
    n = std::min<std::size_t>(device.size(), size - 1);
    std::memcpy(path, device.data(), n);
    path[n] = '\0';
  }
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(n);
}
