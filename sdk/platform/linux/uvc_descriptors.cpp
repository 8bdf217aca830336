#include "platform/linux/uvc_descriptors.h"

#include <fmt/format.h>
#include <linux/usb/ch9.h>
#include <linux/usb/video.h>

#include <algorithm>

namespace {

constexpr size_t kInterfaceDescriptorLength = 9;
// bLength, bDescriptorType, bDescriptorSubtype, bUnitID, guidExtensionCode, bNumControls,
// bNrInPins, bControlSize, iExtension: the smallest extension unit descriptor.
constexpr size_t kExtensionUnitMinLength = 24;
constexpr size_t kExtensionUnitGuidOffset = 4;

}  // namespace

std::string GuidText(const UsbGuid& g) {
  return fmt::format("{{{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}",
                     g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                     g[15]);
}

std::optional<uint8_t> FindExtensionUnitId(std::span<const uint8_t> descriptors, const UsbGuid& guid,
                                           std::optional<uint8_t> interfaceNumber) {
  bool inVideoControl = false;
  size_t offset = 0;
  while (descriptors.size() - offset >= 2) {
    const size_t length = descriptors[offset];
    if (length < 2 || length > descriptors.size() - offset) break;
    const auto d = descriptors.subspan(offset, length);
    const uint8_t type = d[1];
    if (type == USB_DT_CONFIG) {
      inVideoControl = false;
    } else if (type == USB_DT_INTERFACE) {
      inVideoControl = length >= kInterfaceDescriptorLength && d[5] == USB_CLASS_VIDEO && d[6] == UVC_SC_VIDEOCONTROL &&
                       (!interfaceNumber || d[2] == *interfaceNumber);
    } else if (type == USB_DT_CS_INTERFACE && inVideoControl && length >= kExtensionUnitMinLength &&
               d[2] == UVC_VC_EXTENSION_UNIT &&
               std::equal(guid.begin(), guid.end(), d.begin() + kExtensionUnitGuidOffset)) {
      return d[3];
    }
    offset += length;
  }
  return std::nullopt;
}
