// What one emulated device is: the result of a preset or of a YAML device entry.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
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

inline constexpr uint16_t kCypressVendorId = 0x04B4;

// A program the FX3 may be given, known by its entry address and the 32-bit sum of its data
// words (the boot image's checksum).
struct Fx3ProgramId {
  uint32_t entry = 0;
  uint32_t checksum = 0;
};
// The flash programmer image of the FX3 SDK.
inline constexpr Fx3ProgramId kCypressFlashProgrammer{0x4000BDFC, 0xDD2BA6D0};

// The FX3 bridge's boot memories and what it boots from (its PMODE strapping). Power-up and
// every power cycle boot the image in `bootSource`; an erased or corrupt one leaves the FX3 in
// its USB boot loader. The memories start with a camera firmware of the configured version.
struct Fx3BootConfig {
  enum class Source { SpiFlash, I2cEeprom } bootSource = Source::SpiFlash;
  size_t eepromSize = 128 * 1024;
  size_t spiFlashSize = 1024 * 1024;
  // Downloads that re-enumerate as the flash programmer (04B4:4720).
  std::vector<Fx3ProgramId> flashProgrammers{kCypressFlashProgrammer};
};

// How long the device takes for what it does, in device time (camemu/device_clock.h).
struct DeviceTiming {
  using us = std::chrono::microseconds;
  us transfer{0};  // one control transfer; 0: by USB speed (1 ms high speed and up, 3 ms below)
  us sensorAccess{2500};  // the AP1302 sensor-access engine stays busy after a command
  us ispWake{12000};      // the AP1302 from standby to running after the wake command
  us ispBoot{20000};      // the AP1302 from its reset line's release to answering
  us otpLoad{10000};      // the sensor's OTP fuse load after the read command
  us streamStart{0};      // added to the first frame interval after streaming starts
  // Off the bus after a restart, the entry into program mode or the boot loader's jump, until
  // what comes up has enumerated.
  us reenumerate{100000};
  us eepromWrite{5000};   // an I2C EEPROM's write cycle for one page
  us spiErase{150000};    // one 64 KiB sector of the SPI flash
  us spiProgram{700};     // one 256-byte page of the SPI flash
};

// Longest a configured device time may be, so that no configuration hangs a test.
inline constexpr std::chrono::seconds kMaxDeviceTime{60};

struct DeviceConfig {
  Family family = Family::Uvc;
  UsbIdentity identity;
  std::vector<MediaType> mediaTypes;
  std::array<uint8_t, 4> firmware{24, 7, 3, 1};     // FX3 bridge firmware version bytes
  // Payload of the generic I2C selector (GET_LEN); 0: by firmware version, 256 from 23.12 on,
  // 512 before.
  uint16_t i2cPayloadLength = 0;
  Fx3BootConfig fx3;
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
  DeviceTiming timing;
  FaultConfig faults;
};

// The configuration of a named preset: "paxi", "paxs" or "uvc". Throws std::runtime_error for
// any other name.
DeviceConfig PresetConfig(std::string_view name);

}  // namespace camemu
