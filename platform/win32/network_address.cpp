// Parsing of network port paths. See network_address.h.
#include "win32/network_address.h"

#include <cctype>
#include <cstdlib>

namespace win32 {
namespace {

// Splits a port path into scheme, host and port, and joins host and port again for display.
// ParseNetworkAddress picks the scheme by prefix, finds the colon before the port and checks both
// parts, filling the caller's struct only when all of them pass. StartsWithNoCase lowers the text
// but not the prefix, so prefixes must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
      return false;
  }
  return true;
}

bool ValidPort(const std::string& port) {
  // Five digits at most keep strtol from overflowing; "000080" is refused although its value is
  // 80.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long value = std::strtol(port.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

// A host name or IPv4 address: letters, digits, '-', '.', '_'.
bool ValidHostName(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

bool ValidIpv6(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u) && c != ':' && c != '.' && c != '%' && !std::isalnum(u)) return false;
  }
  // Without this, "[localhost]:80" would pass, as letters are allowed above for zones such as
  // fe80::1%eth0.
  return host.find(':') != std::string::npos;
}

}  // namespace

bool LooksLikeNetworkAddress(const std::string& path) {
  return StartsWithNoCase(path, "tcp://") || StartsWithNoCase(path, "rfc2217://");
}

bool ParseNetworkAddress(const std::string& path, NetworkAddress* address) {
  NetworkAddress parsed;
  std::string rest;
  if (StartsWithNoCase(path, "tcp://")) {
    parsed.scheme = NetworkScheme::kTcp;
    rest = path.substr(6);
  } else if (StartsWithNoCase(path, "rfc2217://")) {
    parsed.scheme = NetworkScheme::kRfc2217;
    rest = path.substr(10);
  } else {
    return false;
  }
  std::size_t colon;
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    // For "[::1]:23", close is 4 and the colon must be at 5; the host is then the three characters
    // from 1.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return false;
    parsed.host = rest.substr(1, close - 1);
    if (!ValidIpv6(parsed.host)) return false;
    colon = close + 1;
  } else {
    // An IPv6 address without brackets fails here: "::1:23" gives the host "::1", whose colons
    // ValidHostName refuses.
    colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    parsed.host = rest.substr(0, colon);
    if (!ValidHostName(parsed.host)) return false;
  }
  parsed.port = rest.substr(colon + 1);
  if (!ValidPort(parsed.port)) return false;
  *address = std::move(parsed);
  return true;
}

std::string DescribeAddress(const NetworkAddress& address) {
  // A parsed host holds a colon only if it came in brackets.
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + address.port;
}

}  // namespace win32
