#include "i2c/i2c_bus.h"

#include <algorithm>

namespace camemu {

I2cDevice* I2cBus::Ready(uint8_t address, int regWidth) {
  auto it = devices_.find(address);
  if (!ValidWidth(regWidth) || it == devices_.end()) return nullptr;
  const Clock::time_point ready = it->second->ReadyAt();
  if (ready > device_clock::Now()) readyWait_ = std::max(readyWait_, ready);
  return it->second;
}

bool I2cBus::Write(uint8_t address, uint32_t reg, int regWidth, std::span<const uint8_t> data) {
  I2cDevice* device = Ready(address, regWidth);
  return device && device->Write(reg, regWidth, data);
}

bool I2cBus::Read(uint8_t address, uint32_t reg, int regWidth, std::span<uint8_t> out) {
  I2cDevice* device = Ready(address, regWidth);
  return device && device->Read(reg, regWidth, out);
}

}  // namespace camemu
