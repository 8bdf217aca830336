#include "i2c/i2c_bus.h"

namespace camemu {

bool I2cBus::Write(uint8_t address, uint32_t reg, int regWidth, std::span<const uint8_t> data) {
  auto it = devices_.find(address);
  return ValidWidth(regWidth) && it != devices_.end() && it->second->Write(reg, regWidth, data);
}

bool I2cBus::Read(uint8_t address, uint32_t reg, int regWidth, std::span<uint8_t> out) {
  auto it = devices_.find(address);
  return ValidWidth(regWidth) && it != devices_.end() && it->second->Read(reg, regWidth, out);
}

}  // namespace camemu
