// The port paths that lead to a network serial port rather than a device:
// "rfc2217://HOST:PORT" (telnet with serial-port control) and
// "tcp://HOST:PORT" (bytes only). HOST is a name, an IPv4 address or an IPv6
// address in brackets ("[::1]"); PORT is 1..65535 in decimal. The scheme is
// compared without case; nothing may follow the port.
#pragma once

#include <string>

namespace win32 {

enum class NetworkScheme { kTcp, kRfc2217 };

struct NetworkAddress {
  NetworkScheme scheme = NetworkScheme::kTcp;
  std::string host;  // without the brackets of an IPv6 address
  std::string port;  // the decimal digits, as getaddrinfo takes them
};

// True when path has one of the two forms; *address then holds its parts.
// False for every other path (a device path among them), *address untouched.
bool ParseNetworkAddress(const std::string& path, NetworkAddress* address);

// Whether path starts like a network address ("scheme://"), well-formed or
// not: such a path never opens a device.
bool LooksLikeNetworkAddress(const std::string& path);

// "host:port" as a user reads it, brackets around an IPv6 address.
std::string DescribeAddress(const NetworkAddress& address);

}  // namespace win32
