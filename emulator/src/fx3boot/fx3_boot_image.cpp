#include <utility>

#include "fx3boot/fx3_boot_devices.h"

namespace camemu {
namespace {

constexpr uint8_t kControlDataImage = 0x01;  // data file, not something the ROM can run
constexpr uint8_t kTypeFirmwareWithChecksum = 0xB0;

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

std::optional<Fx3BootImage> Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<Fx3BootImage> Fx3BootImage::Parse(std::span<const uint8_t> bytes,
                                                std::string* error) {
  if (bytes.size() < 4 || bytes[0] != 'C' || bytes[1] != 'Y') {
    return Fail(error, "no \"CY\" signature");
  }
  Fx3BootImage image;
  image.control = bytes[2];
  image.type = bytes[3];
  if (image.control & kControlDataImage) return Fail(error, "data image, not executable");
  if (image.type != kTypeFirmwareWithChecksum) return Fail(error, "unsupported image type");

  uint32_t sum = 0;
  size_t at = 4;
  for (;;) {
    if (bytes.size() - at < 8) return Fail(error, "truncated section header");
    const uint64_t length = uint64_t(Le32(bytes, at)) * 4;
    const uint32_t address = Le32(bytes, at + 4);
    at += 8;
    if (length == 0) {
      image.program.entry = address;
      break;
    }
    if (bytes.size() - at < length) return Fail(error, "section runs past the end of the image");
    const auto data = bytes.subspan(at, size_t(length));
    for (size_t i = 0; i < data.size(); i += 4) sum += Le32(data, i);
    image.program.sections.push_back({address, {data.begin(), data.end()}});
    at += size_t(length);
  }
  if (bytes.size() - at < 4) return Fail(error, "missing checksum");
  if (Le32(bytes, at) != sum) return Fail(error, "checksum mismatch");
  return image;
}

}  // namespace camemu
