// What protocol, profile and firmware code needs of a camera: transfers to its devices, nothing
// of the camera classes. Each family implements it over the camera's one extension-unit
// transport; tests implement it over a fake.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "common/status.h"

namespace orvix {

// Controls of the bridge firmware's extension unit.
namespace selector {
inline constexpr uint8_t kFirmwareVersion = 1;  // GET_CUR, 4 bytes
inline constexpr uint8_t kProgramMode = 2;      // SET_CUR 0x01: FX3 boot loader
inline constexpr uint8_t kResetUvc = 3;         // SET_CUR 0x01
inline constexpr uint8_t kAp1302Window = 5;     // 5 bytes, SET_CUR then GET_CUR for reads
inline constexpr uint8_t kGenericI2C = 6;       // 256 or 512 bytes, SET_CUR then GET_CUR for reads
inline constexpr uint8_t kOspFlag = 7;          // SET_CUR, 1 byte
inline constexpr uint8_t kIspReset = 9;         // SET_CUR 0x00 / 0x01
inline constexpr uint8_t kMcuBootMode = 12;     // SET_CUR, boot mode byte
}  // namespace selector

// Where the camera keeps its bootdata header: I2C device and register of byte 0.
struct HeaderLocation {
  uint8_t device;
  uint16_t reg;
};

// Held by a multi-transfer operation for its whole length; the port's single transfers take the
// same lock, so it is recursive.
using Transaction = std::unique_lock<std::recursive_mutex>;

class RegisterPort {
 public:
  virtual ~RegisterPort() = default;

  // No transfer of another thread on this camera comes between the transfers made while the
  // returned lock is held.
  [[nodiscard]] virtual Transaction BeginTransaction() = 0;

  // The AP1302's 16-bit registers, by the family's own route (register window or I2C at 0x3D,
  // directly or relayed by the micro-controller). Neither logs.
  virtual Status AP1302Read(uint16_t reg, uint16_t& value) = 0;
  virtual Status AP1302Write(uint16_t reg, uint16_t value) = 0;

  // The register address width of the sensors, the ISP and the micro-controller.
  static constexpr uint8_t kWordAddress = 2;

  // A device behind the bridge's I2C: 7-bit address, register address `regWidth` (1 or 2) bytes
  // wide. A transfer longer than one payload holds fails without sending anything; a write
  // carries at most 255 bytes.
  virtual Status I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) = 0;
  virtual Status I2CWrite(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<const uint8_t> data) = 0;

  // Raw extension-unit requests: SET_CUR sends `data`, GET_CUR fills it.
  virtual Status SetExtensionUnit(uint8_t selector, std::span<uint8_t> data) = 0;
  virtual Status GetExtensionUnit(uint8_t selector, std::span<uint8_t> data) = 0;

  // The bridge firmware's four version bytes.
  virtual Status BridgeFirmwareVersion(std::array<uint8_t, 4>& bytes) = 0;

  virtual HeaderLocation Header() const = 0;
  // The camera's name in messages.
  virtual const std::string& DisplayName() const = 0;

  // One byte to a command selector (ISP reset, MCU boot mode, UVC reset, program mode, flag).
  Status SendCommand(uint8_t selectorId, uint8_t value) { return SetExtensionUnit(selectorId, std::span(&value, 1)); }

  // Single registers of a device behind the I2C; words are big-endian on the wire.
  Status ReadByte(uint8_t device, uint8_t regWidth, uint16_t reg, uint8_t& value) {
    return I2CRead(device, regWidth, reg, std::span(&value, 1));
  }
  Status WriteByte(uint8_t device, uint8_t regWidth, uint16_t reg, uint8_t value) {
    return I2CWrite(device, regWidth, reg, std::span<const uint8_t>(&value, 1));
  }
  Status ReadWord(uint8_t device, uint8_t regWidth, uint16_t reg, uint16_t& value) {
    std::array<uint8_t, 2> bytes{};
    if (!Ok(I2CRead(device, regWidth, reg, bytes))) return Status::kFailed;
    value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return Status::kOk;
  }
  Status WriteWord(uint8_t device, uint8_t regWidth, uint16_t reg, uint16_t value) {
    const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return I2CWrite(device, regWidth, reg, bytes);
  }
};

}  // namespace orvix
