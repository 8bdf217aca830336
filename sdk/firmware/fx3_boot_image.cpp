#include "firmware/fx3_boot_image.h"

#include "firmware/fx3_result.h"

namespace orvix::fx3 {
namespace {

constexpr uint8_t kControlDataImage = 0x01;
constexpr uint8_t kTypeFirmware = 0xB0;

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

}  // namespace

int ParseFx3BootImage(std::span<const uint8_t> bytes, Fx3BootImage& image) {
  if (bytes.size() < 4) return bytes.size() >= 2 && bytes[0] == 'C' && bytes[1] == 'Y' ? kIncorrectImageLength : kInvalidFwSignature;
  if (bytes[0] != 'C' || bytes[1] != 'Y') return kInvalidFwSignature;
  image = {};
  image.control = bytes[2];
  if ((image.control & kControlDataImage) || bytes[3] != kTypeFirmware) return kInvalidFile;
  uint32_t sum = 0;
  size_t at = 4;
  for (;;) {
    if (bytes.size() - at < 8) return kIncorrectImageLength;
    const uint64_t length = uint64_t{Le32(bytes, at)} * 4;
    const uint32_t address = Le32(bytes, at + 4);
    at += 8;
    if (length == 0) {
      image.entry = address;
      break;
    }
    if (bytes.size() - at < length) return kIncorrectImageLength;
    for (size_t i = 0; i < length; i += 4) sum += Le32(bytes, at + i);
    image.sections.push_back({address, at, static_cast<size_t>(length)});
    at += static_cast<size_t>(length);
  }
  if (bytes.size() - at != 4) return kIncorrectImageLength;
  if (Le32(bytes, at) != sum) return kCorruptFirmwareImageFile;
  return kSuccess;
}

size_t Fx3EepromSize(uint8_t control) {
  // 2: 4 KiB (24LC32) .. 7: 128 KiB (24LC1025); 0 and 1 name no part.
  const unsigned code = (control >> 1) & 0x07;
  return code < 2 ? 0 : size_t{1} << (10 + code);
}

}  // namespace orvix::fx3
