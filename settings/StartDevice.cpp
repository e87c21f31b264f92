#include "settings/StartDevice.h"

#include "port/ComPort.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace {

constexpr char kLongDeviceName[] = "DEVICE";
std::string mappedName;  // the name StartPortName mapped, "" for none

// "COM" and digits, in any case: a port name even when it leads nowhere, so
// that COM12 fails as a port rather than open a file of that name.
bool IsComName(const std::string& name) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  for (std::size_t i = 3; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

std::string StartPortName(const std::string& device) {
  mappedName.clear();
  char path[4096];
  if (IsComName(device) || GetCommPortPathA(device.c_str(), path, sizeof path) != 0) return device;
  const std::string name =
      device.size() < sizeof(TComPort::FName) ? device : std::string(kLongDeviceName);
  if (!SetCommPortPathA(name.c_str(), device.c_str())) return std::string();
  mappedName = name;
  return name;
}

bool IsStartPortName(const char* name) {
  if (mappedName.empty() || name == nullptr || std::strlen(name) != mappedName.size()) return false;
  for (std::size_t i = 0; i < mappedName.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) !=
        std::toupper(static_cast<unsigned char>(mappedName[i])))
      return false;
  return true;
}
