// The FX3 bridge's I2C master bus: devices by 7-bit address. A transfer to an address nobody
// answers is not acknowledged.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "i2c/i2c_device.h"

namespace camemu {

class I2cBus {
 public:
  // `device` is not owned and must outlive the bus.
  void Attach(uint8_t address, I2cDevice* device) { devices_[address] = device; }

  bool Write(uint8_t address, uint32_t reg, int regWidth, std::span<const uint8_t> data);
  bool Read(uint8_t address, uint32_t reg, int regWidth, std::span<uint8_t> out);

 private:
  static bool ValidWidth(int regWidth) { return regWidth == 1 || regWidth == 2 || regWidth == 4; }
  std::map<uint8_t, I2cDevice*> devices_;
};

}  // namespace camemu
