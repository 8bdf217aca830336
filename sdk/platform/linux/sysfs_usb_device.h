// What sysfs tells about the USB device behind a video node.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sysfs {

// An attribute's text without trailing white space; empty when missing or unreadable.
std::string ReadAttribute(const std::filesystem::path& file);

// A binary attribute's bytes, at most `limit` of them; empty when missing or unreadable.
std::vector<uint8_t> ReadBinaryAttribute(const std::filesystem::path& file, size_t limit);

// A vendor or product ID as sysfs writes it ("2b7a"); empty unless 1 to 4 hex digits.
std::optional<uint16_t> ParseHexId(const std::string& text);

// The `speed` attribute (Mbit/s) as 0 low, 1 full, 2 high, 3 super or faster; 5 when unknown.
int UsbSpeedOf(const std::string& text);

struct UsbDevice {
  std::filesystem::path directory;         // the USB device's own folder (idVendor, serial, ...)
  std::optional<uint8_t> interfaceNumber;  // the interface the video node hangs off
  std::optional<uint16_t> vendorId;        // empty when the attribute is missing or garbled
  std::optional<uint16_t> productId;
};

// The USB device of a video node folder (<root>/class/video4linux/videoN); empty when the node
// is not on USB. The walk never leaves `root`.
std::optional<UsbDevice> UsbDeviceOf(const std::filesystem::path& nodeDirectory, const std::filesystem::path& root);

// The unit ID of the vendor extension unit on the node's VideoControl interface, from the USB
// device's raw descriptors; empty when the device has none.
std::optional<uint8_t> ExtensionUnitOf(const std::filesystem::path& nodeDirectory, const std::filesystem::path& root);

// The device clock rate (Hz) of the node's VideoControl interface; empty when unknown.
std::optional<uint32_t> ClockFrequencyOf(const std::filesystem::path& nodeDirectory, const std::filesystem::path& root);

// The names of the other video nodes on the node's USB interface (uvcvideo's metadata node among
// them); empty when there are none. The walk never leaves `root`.
std::vector<std::string> SiblingNodesOf(const std::filesystem::path& nodeDirectory, const std::filesystem::path& root);

}  // namespace sysfs
