/*
 * Walks the raw USB descriptor stream of a UVC device to find the bUnitID of the extension unit
 * with a given GUID, and the clock frequency in the VideoControl header. FindInVideoControl does
 * the walking, tracks which interface each class-specific descriptor belongs to, and hands those
 * to a lookup-specific visitor until it returns a value. GuidText prints a descriptor-order GUID
 * in registry form.
 */
#include "platform/linux/uvc_descriptors.h"

#include <fmt/format.h>
#include <linux/usb/ch9.h>
#include <linux/usb/video.h>

#include <endian.h>

#include <algorithm>
#include <cstring>

namespace {

// The offsets 2, 5 and 6 read below (bInterfaceNumber, bInterfaceClass, bInterfaceSubClass) lie
// within this length.
constexpr size_t kInterfaceDescriptorLength = 9;
// bLength, bDescriptorType, bDescriptorSubtype, bUnitID, guidExtensionCode, bNumControls,
// bNrInPins, bControlSize, iExtension: the smallest extension unit descriptor.
constexpr size_t kExtensionUnitMinLength = 24;
// The GUID follows bLength, bDescriptorType, bDescriptorSubtype and bUnitID.
constexpr size_t kExtensionUnitGuidOffset = 4;
// bLength, bDescriptorType, bDescriptorSubtype, bcdUVC, wTotalLength, dwClockFrequency,
// bInCollection: the smallest VideoControl header.
constexpr size_t kHeaderMinLength = 12;
// 1 + 1 + 1 bytes of length, type and subtype, plus 2 of bcdUVC and 2 of wTotalLength, put
// dwClockFrequency at byte 7.
constexpr size_t kHeaderClockOffset = 7;

}  // namespace

// The first three groups are stored little-endian and are printed byte-reversed, while the last
// eight bytes print in order. For example, bytes 00 to 0F in order give
// {03020100-0504-0706-0809-0A0B0C0D0E0F}.
std::string GuidText(const UsbGuid& g) {
  return fmt::format("{{{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}",
                     g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                     g[15]);
}

namespace {

// Calls `visit` with each class-specific descriptor of the VideoControl interface
// `interfaceNumber` (any when empty) until it answers a value. A descriptor whose length is
// impossible ends the walk.
template <class Visit>
auto FindInVideoControl(std::span<const uint8_t> descriptors, std::optional<uint8_t> interfaceNumber, Visit visit)
    -> decltype(visit(descriptors)) {
  // True while the most recent interface descriptor is a matching VideoControl interface; a
  // configuration descriptor ends it.
  bool inVideoControl = false;
  size_t offset = 0;
  // At least two bytes must remain so that both the length and the type can be read.
  while (descriptors.size() - offset >= 2) {
    const size_t length = descriptors[offset];
    // A length below 2 would never advance, and one past the end would read outside the stream.
    if (length < 2 || length > descriptors.size() - offset) break;
    const auto d = descriptors.subspan(offset, length);
    const uint8_t type = d[1];
    if (type == USB_DT_CONFIG) {
      inVideoControl = false;
    } else if (type == USB_DT_INTERFACE) {
      inVideoControl = length >= kInterfaceDescriptorLength && d[5] == USB_CLASS_VIDEO && d[6] == UVC_SC_VIDEOCONTROL &&
                       (!interfaceNumber || d[2] == *interfaceNumber);
    } else if (type == USB_DT_CS_INTERFACE && inVideoControl) {
      if (auto found = visit(d)) return found;
    }
    offset += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint8_t> FindExtensionUnitId(std::span<const uint8_t> descriptors, const UsbGuid& guid,
                                           std::optional<uint8_t> interfaceNumber) {
  return FindInVideoControl(descriptors, interfaceNumber, [&guid](std::span<const uint8_t> d) -> std::optional<uint8_t> {
    // The minimum length guarantees that the 16 GUID bytes at offsets 4 to 19 are present; d[2] is
    // the subtype and d[3] the unit ID.
    if (d.size() >= kExtensionUnitMinLength && d[2] == UVC_VC_EXTENSION_UNIT &&
        std::equal(guid.begin(), guid.end(), d.begin() + kExtensionUnitGuidOffset)) {
      return d[3];
    }
    return std::nullopt;
  });
}

std::optional<uint32_t> FindClockFrequency(std::span<const uint8_t> descriptors, std::optional<uint8_t> interfaceNumber) {
  return FindInVideoControl(descriptors, interfaceNumber, [](std::span<const uint8_t> d) -> std::optional<uint32_t> {
    if (d.size() < kHeaderMinLength || d[2] != UVC_VC_HEADER) return std::nullopt;
    uint32_t frequency = 0;
    // Copied byte by byte because the field is unaligned, then converted from the bus's
    // little-endian order.
    std::memcpy(&frequency, d.data() + kHeaderClockOffset, sizeof frequency);
    frequency = le32toh(frequency);
    return frequency ? std::optional(frequency) : std::nullopt;
  });
}
