// The on-camera profile record: where it keeps each value, its checksum, and where each family
// keeps the record. Shared by the current API's profile objects and the legacy control objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/status.h"
#include "protocol/register_port.h"

namespace orvix::osp {

// Multi-byte values are little-endian.
enum Offset : size_t {
  kFlag = 0,
  kWidth = 3,
  kHeight = 5,
  kFormat = 7,
  kThroughput = 9,
  kFrameRate = 11,
  kExposureMin = 12,
  kExposureMax = 16,
  kExposureMode = 22,
  kExposureTime = 23,
  kGain = 27,
  kBacklight = 28,
  kWhiteBalanceMode = 30,
  kWhiteBalanceTemperature = 31,
  kBrightness = 33,
  kContrast = 35,
  kSaturation = 37,
  kGamma = 39,
  kDenoise = 41,
  kSharpness = 43,
  kFlip = 45,
  kSpecialEffect = 46,
  kZoom = 49,
  kPan = 51,
  kTilt = 53,
  kFlicker = 57,
  kJpegQuality = 59,
  kChecksum = 78,
};

// The checksum covers bytes 0..77 and closes the part of the record every reader knows.
inline constexpr size_t kChecksummedSize = 80;

inline constexpr uint8_t kFormatYuv422 = 0x50;
inline constexpr uint8_t kFormatMjpg = 0x01;
inline constexpr uint8_t kExposureAutoCode = 0x0C;
inline constexpr uint8_t kWhiteBalanceAutoCode = 0x0F;
inline constexpr uint8_t kWhiteBalanceManualCode = 0x07;

// Sum of bytes 0..77, and the sum stored at 78..79; `record` holds at least kChecksummedSize bytes.
uint16_t ComputedChecksum(std::span<const uint8_t> record);
uint16_t StoredChecksum(std::span<const uint8_t> record);
void StoreChecksum(std::span<uint8_t> record);

// The ISP family's record sits right behind the bootdata content of its version-3 header, in the
// EEPROM block of that address.
Status PaxiRecordLocation(RegisterPort& port, HeaderLocation& at);
// The micro-controller shows it behind the bootdata header.
inline constexpr HeaderLocation kPaxsRecordLocation{0x48, 0x4100};

}  // namespace orvix::osp
