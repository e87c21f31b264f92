#include "session/OpenError.h"

#include <cstdio>
#include <cstring>

namespace {

// Details of an access-denied open: the port's name, then the device's group
// twice.
constexpr char kLockedDetail[] = "%s hardware is not available (is locked by another device).";
constexpr char kJoinGroupDetail[] =
    "Access to %s was denied: be a member of the group %s (sudo adduser $USER %s), then log in "
    "again.";
constexpr char kNoAccessDetail[] =
    "Access to %s was denied: its device does not let you read and write it.";

// What an open that failed with code found at the device's path, in plain
// words; nullptr where the box's text says all there is.
const char* PlainOpenFailure(std::int32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "no such device";
    case ERROR_INVALID_FUNCTION:
      return "not a serial device";
    default:
      return nullptr;
  }
}

}  // namespace

std::string OpenErrorText(const TComPort* port, std::int32_t code) {
  char group[128] = {};
  const bool permission =
      code == ERROR_ACCESS_DENIED && GetCommPermissionGroupA(group, sizeof group);
  const char* detail;
  switch (code) {
    case oeBaudRate:
    case oeSettingsRefused:
      detail = "%s baud rate is unsupported.";
      break;
    case oeByteSize:
      detail = "The specified byte size for %s is invalid.";
      break;
    case oeHardware:
      detail = kLockedDetail;
      break;
    case ERROR_ACCESS_DENIED:
      detail = !permission ? kLockedDetail : group[0] != '\0' ? kJoinGroupDetail : kNoAccessDetail;
      break;
    case oeDefault:
      detail = "The default parameters for %s are in error.";
      break;
    case oeMemory:
      detail = "The function cannot allocate the queues for %s.";
      break;
    case oeNotOpen:
      detail = "%s is not open.";
      break;
    case oeAlreadyOpen:
      detail = "%s is already open.";
      break;
    case ERROR_DEVICE_NOT_CONNECTED:
      detail = "The device of %s is not connected.";
      break;
    case WSAECONNREFUSED:
      detail = "%s: the connection to %s was refused.";
      break;
    case WSAHOST_NOT_FOUND:
      detail = "%s: no such host in %s.";
      break;
    case WSAENETUNREACH:
      detail = "%s: %s cannot be reached (network unreachable).";
      break;
    case WSAETIMEDOUT:
      detail = "%s: %s did not answer within 10 seconds (timed out).";
      break;
    case WSAECONNRESET:
      detail = "%s: %s closed the connection.";
      break;
    case ERROR_NOT_SUPPORTED:
      detail = "%s: %s offers no serial-port control (RFC 2217).";
      break;
    case ERROR_BAD_NET_RESP:
      detail = "%s: %s answered with a broken telnet negotiation.";
      break;
    default:
      detail = "The %s identifier is invalid or unsupported.";
      break;
  }
  const char* name = port != nullptr ? port->Name() : "";
  // A network port's failures name its host and port.
  if (!permission) {
    char path[160] = {};
    GetCommPortPathA(name, path, sizeof path);
    const char* scheme = std::strstr(path, "://");
    std::snprintf(group, sizeof group, "%s", scheme != nullptr ? scheme + 3 : path);
  }
  char detailText[256];
  std::snprintf(detailText, sizeof detailText, detail, name, group, group);
  // A port name that leads to a device that is not there (or is no serial
  // device) is a good name: the box names the path looked for instead, so
  // the user can see whether the name leads where they meant.
  char device[4096] = {};  // a device path
  const char* reason = PlainOpenFailure(code);
  if (reason != nullptr && port != nullptr && !port->NameCut() &&
      GetCommPortPathA(name, device, sizeof device) != 0)
    std::snprintf(detailText, sizeof detailText, "%s: %s", device, reason);
  char text[256];
  // A cut text is still shown: both results are at most 255 characters.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  std::snprintf(text, sizeof text, "Cannot open %s.\n\r%s", name, detailText);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  return text;
}
