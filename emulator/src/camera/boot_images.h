// The non-volatile memory an emulated camera powers up with: its configured image file, or an
// image built from its configuration (product, sensor, header version).
#pragma once

#include <cstdint>
#include <vector>

#include "camemu/device_config.h"

namespace camemu {

// Bytes of the memory an image file of the family fills; 0 for a family that keeps none.
size_t ImageMemorySize(Family family);

// PAXI: the 128 KiB bootdata EEPROM. Throws std::runtime_error naming an unreadable or
// oversized image file.
std::vector<uint8_t> PaxiEepromImage(const DeviceConfig& config);
// PAXS: the micro-controller flash. Throws std::runtime_error as above.
std::vector<uint8_t> PaxsFlashImage(const DeviceConfig& config);

}  // namespace camemu
