// The onsemi AR-series sensors the emulated cameras can carry.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace camemu {

struct SensorChip {
  std::string_view name;
  uint16_t chipId;    // what the sensor reports at register 0x3000
  uint16_t fuseBase;  // first of the eight OTP fuse-ID words
};

std::span<const SensorChip> SensorChips();
const SensorChip* FindSensorChip(std::string_view name);  // null when unknown

}  // namespace camemu
