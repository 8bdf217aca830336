// The non-volatile memory an emulated camera powers up with: its configured image file, or an
// image built from its configuration (product, sensor, header version).
#pragma once

#include <cstdint>
#include <vector>

#include "camemu/device_config.h"

namespace camemu {

// PAXI: the 128 KiB bootdata EEPROM. Throws std::runtime_error naming an unreadable or
// oversized image file.
std::vector<uint8_t> PaxiEepromImage(const DeviceConfig& config);
// PAXS: the micro-controller flash. Throws std::runtime_error as above.
std::vector<uint8_t> PaxsFlashImage(const DeviceConfig& config);

}  // namespace camemu
