// A device on the camera's I2C bus behind the FX3 bridge.
#pragma once

#include <cstdint>
#include <span>

#include "camemu/device_clock.h"

namespace camemu {

class I2cDevice {
 public:
  virtual ~I2cDevice() = default;
  // One write transaction: `regWidth` (1, 2 or 4) address bytes, most significant first, then
  // `data`. Returns false when the device does not acknowledge.
  virtual bool Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) = 0;
  // Address phase as above, then a repeated start and `out.size()` bytes read with auto-increment.
  virtual bool Read(uint32_t reg, int regWidth, std::span<uint8_t> out) = 0;
  // Until then the device does not acknowledge its address (an EEPROM's write cycle).
  virtual device_clock::Clock::time_point ReadyAt() const { return {}; }
};

}  // namespace camemu
