/*
 * Reads fields out of device paths and instance IDs by plain string search; a missing marker
 * yields empty text or zero.
 */
#include "platform/win/symbolic_link.h"

#include <algorithm>
#include <cctype>

namespace winlink {

std::string HardwareIdOf(const std::string& link) {
  const size_t usb = link.find("usb");
  const size_t start = usb == std::string::npos ? 3 : usb + 4;
  return start < link.size() ? link.substr(start, 17) : "";
}

uint16_t HexAt(const std::string& text, size_t offset, size_t count) {
  uint32_t value = 0;
  // Stops after `count` digits, at the end of the text, or at the first non-hex character; four
  // digits always fit in 16 bits.
  for (size_t i = offset; i < text.size() && i < offset + count; ++i) {
    const int c = std::tolower(static_cast<unsigned char>(text[i]));
    if (!std::isxdigit(c)) break;
    value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
  }
  return static_cast<uint16_t>(value);
}

std::string InstancePartOf(const std::string& link) {
  const size_t first = link.find('#');
  const size_t second = first == std::string::npos ? first : link.find('#', first + 1);
  if (second == std::string::npos) return "";
  const size_t third = link.find('#', second + 1);
  // For "…#vid_04b4&pid_00c3&mi_00#6&2c5e2b0b&0&0000#{…}", the result is "6&2C5E2B0B&0&0000";
  // without a third '#', it runs to the end.
  std::string part = link.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
  std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return std::toupper(c); });
  return part;
}

UsbInstanceId ParseInstanceId(const std::string& instanceId) {
  UsbInstanceId id;
  // The + 4 skips "VID_" to its digits.
  if (const size_t vid = instanceId.find("VID"); vid != std::string::npos) id.vendorId = HexAt(instanceId, vid + 4);
  const size_t pid = instanceId.find("PID");
  if (pid == std::string::npos) return id;
  id.productId = HexAt(instanceId, pid + 4);
  // The search starts at "PID", so the tail is the part after the IDs.
  if (const size_t slash = instanceId.find('\\', pid); slash != std::string::npos) id.tail = instanceId.substr(slash + 1);
  return id;
}

}  // namespace winlink
