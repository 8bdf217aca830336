// The FX3 bridge's I2C master bus: devices by 7-bit address. A transfer to an address nobody
// answers is not acknowledged.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "camemu/device_clock.h"

#include "i2c/i2c_device.h"

namespace camemu {

class I2cBus {
 public:
  using Clock = device_clock::Clock;

  // `device` is not owned and must outlive the bus.
  void Attach(uint8_t address, I2cDevice* device) { devices_[address] = device; }

  // A device that does not acknowledge yet (I2cDevice::ReadyAt) is polled by the master until
  // it does; the transaction then goes through as if it started then.
  bool Write(uint8_t address, uint32_t reg, int regWidth, std::span<const uint8_t> data);
  bool Read(uint8_t address, uint32_t reg, int regWidth, std::span<uint8_t> out);
  // When the last transactions' polling ended (the epoch when nobody made the master wait),
  // and forgets it.
  Clock::time_point TakeReadyWait() { return std::exchange(readyWait_, Clock::time_point{}); }

 private:
  static bool ValidWidth(int regWidth) { return regWidth == 1 || regWidth == 2 || regWidth == 4; }
  I2cDevice* Ready(uint8_t address, int regWidth);

  std::map<uint8_t, I2cDevice*> devices_;
  Clock::time_point readyWait_{};
};

}  // namespace camemu
