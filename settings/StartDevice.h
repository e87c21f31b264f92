// The device of the command line as a port name the port object opens. A port
// name the platform knows (COM3, a name [PORTS] maps) is used as it is; any
// other device (a path, rfc2217://..., tcp://...) is mapped for this run only,
// never written to [PORTS], under a name of its own: the device itself when
// it fits the port object's name, else "DEVICE".
#pragma once

#include <string>

// The port name to open, or "" when the device cannot be mapped (empty, or a
// line break in it): the caller then has nothing to open. Each call forgets
// the name the one before mapped.
std::string StartPortName(const std::string& device);
// Whether name is one StartPortName mapped for this run: no device of
// [PORTS] may be chosen for it.
bool IsStartPortName(const char* name);
