// What a video device's symbolic link says about the USB device behind it, e.g.
// \\?\usb#vid_04b4&pid_00c3&mi_00#6&2c5e2b0b&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\global
#pragma once

#include <cstdint>
#include <string>

namespace winlink {

// "vid_04b4&pid_00c3": 17 characters from 4 past the first "usb" (from position 3 without one).
std::string HardwareIdOf(const std::string& link);
// The hexadecimal value at `offset` of `text`, up to the first non-hex character (0 without one).
uint16_t HexAt(const std::string& text, size_t offset, size_t count = 4);
// The upper-case instance part between the second and the third '#' ("6&2C5E2B0B&0&0000").
std::string InstancePartOf(const std::string& link);

// Parts of a SetupAPI instance ID such as USB\VID_04B4&PID_00C3&MI_00\6&2C5E2B0B&0&0000.
struct UsbInstanceId {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string tail;  // after the first '\' that follows "PID"
};
UsbInstanceId ParseInstanceId(const std::string& instanceId);

}  // namespace winlink
