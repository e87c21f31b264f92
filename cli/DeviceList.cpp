/*
 * Builds the device table in two passes: the first cleans each field and finds the widest entry of
 * each column, the second pads and joins them.
 */
#include "cli/DeviceList.h"

#include "cli/Printable.h"

#include <algorithm>
#include <array>

std::string DeviceListText(const std::vector<win32::SerialDeviceInfo>& devices) {
  using TRow = std::array<std::string, 4>;
  std::vector<TRow> rows;
  std::array<std::size_t, 4> widths{};
  for (const win32::SerialDeviceInfo& device : devices) {
    TRow row = {device.path, device.driver, device.usbId, device.product};
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The product string comes from the USB device itself.
      row[i] = row[i].empty() ? "-" : Printable(row[i]);
      widths[i] = std::max(widths[i], row[i].size());
    }
    rows.push_back(row);
  }
  std::string text;
  for (const TRow& row : rows) {
    // The last column gets no padding. In a column 12 wide, a 7-byte path is followed by 12 - 7 +
    // 2 = 7 spaces.
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
      text += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
    text += row.back() + "\n";
  }
  return text;
}
