// The ISP family's sensor firmware: which sensor the camera carries, and the bootdata image in
// its 128 KiB EEPROM (0x54 for the lower 64 KiB, 0x55 for the upper), written or erased.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "protocol/register_port.h"

class OxPAXIFirmwareUpgrade {
 public:
  // What the upgrader needs of the sensor access through the AP1302 (the camera's OxAP1302).
  struct SensorAccess {
    std::function<orvix::Status(uint16_t sensorId, uint16_t reg, uint16_t& value)> readRegister;
    // 32 hexadecimal digits: from the new header when it carries one, else from the sensor.
    std::function<orvix::Status(std::string& uid)> uniqueId;
  };

  static constexpr uint8_t kEepromAddress = 0x54;
  static constexpr uint32_t kEepromSize = 128 * 1024;
  static constexpr uint32_t kChunkSize = 128;

  // `port` belongs to the camera that owns this object and outlives it.
  OxPAXIFirmwareUpgrade(orvix::RegisterPort& port, SensorAccess sensor)
      : port_(port), sensor_(std::move(sensor)) {}

  int CheckProduct(std::string& productName, std::string& colorType);
  // Writes the image file from EEPROM address 0; `progress` (may be empty) gets 0..100.
  int UpgradeSensorFW(const std::string& path, const std::function<void(int)>& progress);
  // Erases the whole EEPROM to 0xFF.
  int CleanSensorFW();

 private:
  // How a register poll or an ADV_SIPM sensor read ended: kTimedOut is the device's refusal,
  // kReadFailed a failed transfer that ends the whole operation.
  enum class Poll { kMatched, kTimedOut, kReadFailed };
  template <size_t N>
  Poll PollIsp(uint16_t reg, const std::array<uint8_t, N>& expected, std::array<uint8_t, N>& last);

  bool SensorIdsFromSensorBus(uint16_t& chipId, uint16_t& customerId);
  bool BringUpIsp();
  bool SensorIdsFromIsp(uint16_t& chipId, uint16_t& customerId);
  Poll ReadSensorRegisterThroughIsp(uint8_t sensor, uint16_t reg, uint16_t& value);
  bool WriteEeprom(uint32_t address, std::span<const uint8_t> bytes);
  int StampHeader();

  orvix::RegisterPort& port_;
  SensorAccess sensor_;
};
