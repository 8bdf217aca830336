#include <algorithm>
#include <utility>

#include "byte_order.h"
#include "camemu/fx3_firmware.h"
#include "fx3boot/fx3_boot_devices.h"

namespace camemu {
namespace {

constexpr uint8_t kControlDataImage = 0x01;  // data file, not something the ROM can run
constexpr uint8_t kTypeFirmwareWithChecksum = 0xB0;

// Where the emulator's camera firmware loads and starts.
constexpr uint32_t kFirmwareBase = 0x40003000;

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
  image.checksum = sum;
  return image;
}

uint32_t Fx3Checksum(const Fx3Program& program) {
  uint32_t sum = 0;
  for (const Fx3Section& section : program.sections) {
    const auto& d = section.data;
    for (size_t i = 0; i + 4 <= d.size(); i += 4) sum += Le32(d, i);
  }
  return sum;
}

Fx3ProgramIdentity IdentifyFx3Program(const Fx3Program& program,
                                      std::span<const Fx3ProgramId> flashProgrammers) {
  const uint32_t checksum = Fx3Checksum(program);
  for (const Fx3ProgramId& id : flashProgrammers) {
    if (id.entry == program.entry && id.checksum == checksum) {
      return {Fx3ProgramIdentity::Kind::FlashProgrammer, {}};
    }
  }
  const std::span<const uint8_t> marker(reinterpret_cast<const uint8_t*>(kFx3FirmwareMarker),
                                        sizeof(kFx3FirmwareMarker));
  for (const Fx3Section& section : program.sections) {
    const auto& d = section.data;
    const auto found = std::search(d.begin(), d.end(), marker.begin(), marker.end());
    if (found == d.end() || d.end() - found < std::ptrdiff_t(marker.size() + 4)) continue;
    Fx3ProgramIdentity identity{Fx3ProgramIdentity::Kind::CameraFirmware, {}};
    std::copy_n(found + std::ptrdiff_t(marker.size()), 4, identity.version.begin());
    return identity;
  }
  return {};
}

std::vector<uint8_t> BuildCameraFirmwareImage(const std::array<uint8_t, 4>& version) {
  // A start-up instruction word, the identity record, then a little code-sized filler so the
  // image spans more than one download piece.
  std::vector<uint8_t> data(4, 0);
  data.insert(data.end(), std::begin(kFx3FirmwareMarker), std::end(kFx3FirmwareMarker));
  data.insert(data.end(), version.begin(), version.end());
  for (uint32_t i = 0; data.size() < 5000; ++i) PutLe32(data, i * 0x9E3779B9u);
  const Fx3Program program{kFirmwareBase, {{kFirmwareBase, data}}};

  std::vector<uint8_t> image{'C', 'Y', 0x1C, 0xB0};
  PutLe32(image, uint32_t(data.size() / 4));
  PutLe32(image, kFirmwareBase);
  image.insert(image.end(), data.begin(), data.end());
  PutLe32(image, 0);
  PutLe32(image, program.entry);
  PutLe32(image, Fx3Checksum(program));
  return image;
}

}  // namespace camemu
