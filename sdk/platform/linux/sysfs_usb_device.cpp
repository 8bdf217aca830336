#include "platform/linux/sysfs_usb_device.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string_view>

#include "platform/linux/uvc_descriptors.h"
#include "platform/platform_camera_list.h"

namespace fs = std::filesystem;

namespace sysfs {
namespace {

// Attributes are short; anything longer is not the attribute we know.
constexpr size_t kTextLimit = 4096;
// The raw descriptors of one device: a configuration's wTotalLength is 16 bits, and a device has
// few configurations.
constexpr size_t kDescriptorLimit = 8 * 65536;
// A USB interface sits a few levels below its device; the walk stops well before the root.
constexpr int kMaxWalkDepth = 8;

bool IsWithin(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

}  // namespace

std::string ReadAttribute(const fs::path& file) {
  const auto bytes = ReadBinaryAttribute(file, kTextLimit);
  constexpr std::string_view kBlank(" \t\r\n\0", 5);
  std::string text(bytes.begin(), bytes.end());
  text.erase(text.find_last_not_of(kBlank) + 1);
  return text;
}

std::vector<uint8_t> ReadBinaryAttribute(const fs::path& file, size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::optional<uint16_t> ParseHexId(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int UsbSpeedOf(const std::string& text) {
  if (text == "1.5") return 0;
  int mbits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mbits);
  if (error != std::errc() || end != text.data() + text.size()) return kUnknownUsbSpeed;
  if (mbits == 12) return 1;
  if (mbits == 480) return 2;
  if (mbits >= 5000) return 3;
  return kUnknownUsbSpeed;
}

std::optional<UsbDevice> UsbDeviceOf(const fs::path& nodeDirectory, const fs::path& root) {
  std::error_code error;
  const fs::path top = fs::canonical(root, error);
  if (error) return std::nullopt;
  fs::path dir = fs::canonical(nodeDirectory / "device", error);
  if (error) return std::nullopt;
  UsbDevice device;
  for (int depth = 0; depth < kMaxWalkDepth && dir != top && IsWithin(dir, top); ++depth, dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", error)) {
      device.directory = dir;
      device.vendorId = ParseHexId(ReadAttribute(dir / "idVendor"));
      device.productId = ParseHexId(ReadAttribute(dir / "idProduct"));
      return device;
    }
    if (!device.interfaceNumber) {
      if (const auto number = ParseHexId(ReadAttribute(dir / "bInterfaceNumber")); number && *number <= 0xFF) {
        device.interfaceNumber = static_cast<uint8_t>(*number);
      }
    }
  }
  return std::nullopt;
}

std::optional<uint8_t> ExtensionUnitOf(const fs::path& nodeDirectory, const fs::path& root) {
  const auto device = UsbDeviceOf(nodeDirectory, root);
  if (!device) return std::nullopt;
  const auto descriptors = ReadBinaryAttribute(device->directory / "descriptors", kDescriptorLimit);
  return FindExtensionUnitId(descriptors, kOrvixExtensionUnitGuid, device->interfaceNumber);
}

std::optional<uint32_t> ClockFrequencyOf(const fs::path& nodeDirectory, const fs::path& root) {
  const auto device = UsbDeviceOf(nodeDirectory, root);
  if (!device) return std::nullopt;
  const auto descriptors = ReadBinaryAttribute(device->directory / "descriptors", kDescriptorLimit);
  return FindClockFrequency(descriptors, device->interfaceNumber);
}

std::vector<std::string> SiblingNodesOf(const fs::path& nodeDirectory, const fs::path& root) {
  std::error_code error;
  const fs::path top = fs::canonical(root, error);
  if (error) return {};
  const fs::path interface = fs::canonical(nodeDirectory / "device", error);
  if (error || !IsWithin(interface, top)) return {};
  const std::string own = nodeDirectory.filename().string();
  std::vector<std::string> names;
  for (fs::directory_iterator it(interface / "video4linux", error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name != own) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sysfs
