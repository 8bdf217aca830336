/*
 * Small functions over instance-ID text and the hub walk's port records; they make no system
 * calls.
 */
#include "platform/win/usb_port.h"

#include <algorithm>
#include <cctype>

namespace winusb {
namespace {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::string SerialOfInstanceId(const std::string& instanceId) {
  const size_t first = instanceId.find('\\');
  const size_t last = instanceId.rfind('\\');
  // The ID needs at least two backslashes: "USB\VID_04B4&PID_00C3\0123456789" gives "0123456789",
  // while a last part with '&' gives empty.
  if (first == std::string::npos || last == first) return "";
  std::string tail = instanceId.substr(last + 1);
  return tail.find('&') == std::string::npos ? tail : "";
}

int SpeedOfPort(const std::vector<UsbPort>& ports, uint16_t vendorId, uint16_t productId,
                const std::string& driverKey) {
  int speed = -1;
  for (const auto& port : ports) {
    if (port.vendorId != vendorId || port.productId != productId) continue;
    if (!driverKey.empty()) {
      // With a driver key, the first port that matches wins; without one, each later match
      // overwrites, so the last one wins.
      if (SameText(port.driverKey, driverKey)) return port.speed;
      continue;
    }
    speed = port.speed;
  }
  return speed;
}

}  // namespace winusb
