// What --list prints: the serial devices the device picker shows, one a
// line: path, driver, USB vendor:product, product name. Columns are aligned
// and an unknown field reads "-", so the first word of each line is the path
// to open (`awk '{print $1}'`).
#pragma once

#include "win32/serial_devices.h"

#include <string>
#include <vector>

std::string DeviceListText(const std::vector<win32::SerialDeviceInfo>& devices);
