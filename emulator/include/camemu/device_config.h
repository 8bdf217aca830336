// What one emulated device is: the result of a preset or of a YAML device entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "camemu/camera.h"
#include "camemu/faults.h"
#include "camemu/media.h"

namespace camemu {

enum class Family { Paxi, Paxs, Uvc };

enum class HeaderKind { V2, V3, Erased };

struct SensorConfig {
  std::string chip = "AR0822";  // name in the sensor chip table
  uint8_t id = 0x6C;            // I2C address in 8-bit form, as the AP1302 addresses it
  uint16_t customerId = 0x0091;
  std::array<uint8_t, 16> fuseId{};  // in the order of its 32-digit text
};

struct DeviceConfig {
  Family family = Family::Uvc;
  UsbIdentity identity;
  std::vector<MediaType> mediaTypes;
  std::array<uint8_t, 4> firmware{24, 7, 3, 1};     // FX3 bridge firmware version bytes
  std::array<uint8_t, 4> mcuFirmware{24, 7, 1, 1};  // PAXS micro-controller application
  SensorConfig sensor;
  HeaderKind header = HeaderKind::V3;
  // PAXI: image of the bootdata EEPROM; PAXS: image of the micro-controller flash. Empty: built
  // from the fields above.
  std::string imageFile;
  // The PAXS boot-strap loader's unlock password; by default that of an erased part.
  std::array<uint8_t, 32> mcuPassword = [] {
    std::array<uint8_t, 32> password;
    password.fill(0xFF);
    return password;
  }();
  std::vector<std::string> controls;  // standard UVC controls the camera has, by name
  bool freeRunning = false;           // frames are served at once instead of at the frame rate
  FaultConfig faults;
};

// The configuration of a named preset: "paxi", "paxs" or "uvc". Throws std::runtime_error for
// any other name.
DeviceConfig PresetConfig(std::string_view name);

}  // namespace camemu
