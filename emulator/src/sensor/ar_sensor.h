// An onsemi AR-series image sensor as seen on the AP1302's sensor bus: 16-bit registers with
// its chip ID, customer ID, test-pattern mode and the OTP fuse ID, which reads as zero until
// the OTP read sequence (record 0x0100 into 0x304C, then 0x0210 into 0x304A) has run and the
// load time after it has passed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "camemu/device_clock.h"
#include "sensor/sensor_chips.h"

namespace camemu {

class ArSensor {
 public:
  static constexpr uint16_t kChipIdReg = 0x3000;
  static constexpr uint16_t kCustomerIdReg = 0x31FE;
  static constexpr uint16_t kOtpControlReg = 0x304A;
  static constexpr uint16_t kOtpRecordReg = 0x304C;
  static constexpr uint16_t kTestPatternReg = 0x3070;

  ArSensor(const SensorChip& chip, uint16_t customerId, const std::array<uint8_t, 16>& fuseId);

  void SetOtpLoadTime(device_clock::Clock::duration time) { otpLoadTime_ = time; }

  // Register access over the sensor bus.
  uint16_t Read(uint16_t reg) const;
  void Write(uint16_t reg, uint16_t value);

  // Inspection: any register, read-only ones included.
  void Poke(uint16_t reg, uint16_t value) { regs_[reg] = value; }
  std::array<uint8_t, 16> FuseId() const;

 private:
  bool IsFuseWord(uint16_t reg) const;

  const SensorChip& chip_;
  std::unordered_map<uint16_t, uint16_t> regs_;
  device_clock::Clock::duration otpLoadTime_{};
  std::optional<device_clock::Clock::time_point> otpLoaded_;  // when the fuses read
};

}  // namespace camemu
