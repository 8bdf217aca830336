// The USB facts enumeration draws from SetupAPI's instance IDs and the hub walk's ports, as plain
// data: which serial a device reported, and which port a given device sits on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winusb {

// The serial number a USB device's instance ID (USB\VID_04B4&PID_00C3\0123456789) carries: its
// last part, when the device reported a serial. Without one the system makes a port-dependent ID
// there instead (6&1A2B3C&0&1, with '&', which no serial the system takes may hold): empty.
std::string SerialOfInstanceId(const std::string& instanceId);

// A port of the hub walk with a device attached.
struct UsbPort {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string driverKey;  // the device's driver key, as SetupAPI's SPDRP_DRIVER gives it
  int speed = -1;         // 0 low .. 3 super
};

// The speed of the port a device is attached to: the port with its driver key (any letter case),
// so that two devices of one model on two ports each get their own; without a driver key, the last
// port with its vendor and product ID. -1 when no port matches.
int SpeedOfPort(const std::vector<UsbPort>& ports, uint16_t vendorId, uint16_t productId,
                const std::string& driverKey);

}  // namespace winusb
