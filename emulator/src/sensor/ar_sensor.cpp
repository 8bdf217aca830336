#include "sensor/ar_sensor.h"

namespace camemu {

namespace {
constexpr uint16_t kOtpRecord = 0x0100;
constexpr uint16_t kOtpReadCommand = 0x0210;
constexpr int kFuseWords = 8;
}  // namespace

ArSensor::ArSensor(const SensorChip& chip, uint16_t customerId,
                   const std::array<uint8_t, 16>& fuseId)
    : chip_(chip) {
  regs_[kChipIdReg] = chip.chipId;
  regs_[kCustomerIdReg] = customerId;
  // The ID's text starts with the highest fuse word.
  for (int j = 0; j < kFuseWords; ++j) {
    int slot = kFuseWords - 1 - j;
    regs_[static_cast<uint16_t>(chip.fuseBase + 2 * j)] =
        static_cast<uint16_t>(fuseId[2 * slot] << 8 | fuseId[2 * slot + 1]);
  }
}

bool ArSensor::IsFuseWord(uint16_t reg) const {
  return reg >= chip_.fuseBase && reg < chip_.fuseBase + 2 * kFuseWords && (reg & 1) == 0;
}

uint16_t ArSensor::Read(uint16_t reg) const {
  if (IsFuseWord(reg) && (!otpLoaded_ || device_clock::Now() < *otpLoaded_)) return 0;
  auto it = regs_.find(reg);
  return it == regs_.end() ? 0 : it->second;
}

void ArSensor::Write(uint16_t reg, uint16_t value) {
  if (reg == kChipIdReg || reg == kCustomerIdReg || IsFuseWord(reg)) return;  // read-only
  regs_[reg] = value;
  if (reg == kOtpControlReg && value == kOtpReadCommand && Read(kOtpRecordReg) == kOtpRecord &&
      !otpLoaded_) {
    otpLoaded_ = device_clock::Now() + otpLoadTime_;
  }
}

std::array<uint8_t, 16> ArSensor::FuseId() const {
  std::array<uint8_t, 16> id{};
  for (int j = 0; j < kFuseWords; ++j) {
    int slot = kFuseWords - 1 - j;
    uint16_t word = regs_.at(static_cast<uint16_t>(chip_.fuseBase + 2 * j));
    id[2 * slot] = static_cast<uint8_t>(word >> 8);
    id[2 * slot + 1] = static_cast<uint8_t>(word);
  }
  return id;
}

}  // namespace camemu
