// The PAXI camera's 128 KiB bootdata EEPROM. It answers at two I2C addresses, one per 64 KiB
// block (0x54 lower, 0x55 upper), with 2-byte register addresses. Like the 24-series parts it
// models, a sequential read wraps within its block and a write wraps within its 128-byte page,
// and after a write it acknowledges nothing, at either address, until its write cycle is over.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "camemu/device_clock.h"
#include "i2c/i2c_device.h"

namespace camemu {

class BootdataEeprom {
 public:
  static constexpr uint8_t kLowerAddress = 0x54;
  static constexpr uint8_t kUpperAddress = 0x55;
  static constexpr uint32_t kSize = 128 * 1024;
  static constexpr uint32_t kBlockSize = 64 * 1024;
  static constexpr uint32_t kPageSize = 128;

  // `image` is padded with erased bytes; it must not exceed kSize.
  explicit BootdataEeprom(std::span<const uint8_t> image);
  BootdataEeprom(const BootdataEeprom&) = delete;  // its block devices point back at it
  BootdataEeprom& operator=(const BootdataEeprom&) = delete;

  I2cDevice& Block(int index) { return blocks_[index]; }  // 0: lower, 1: upper

  // Direct access (firmware and inspection), clipped to the memory.
  std::vector<uint8_t> Bytes(uint32_t address, size_t size) const;
  void SetBytes(uint32_t address, std::span<const uint8_t> bytes);
  void SetWriteCycle(std::chrono::microseconds cycle) { writeCycle_ = cycle; }

 private:
  class BlockDevice : public I2cDevice {
   public:
    BlockDevice(BootdataEeprom& eeprom, uint32_t base) : eeprom_(eeprom), base_(base) {}
    bool Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) override;
    bool Read(uint32_t reg, int regWidth, std::span<uint8_t> out) override;
    device_clock::Clock::time_point ReadyAt() const override { return eeprom_.writeDone_; }

   private:
    BootdataEeprom& eeprom_;
    uint32_t base_;
  };

  std::vector<uint8_t> memory_;
  std::array<BlockDevice, 2> blocks_;
  std::chrono::microseconds writeCycle_{5000};
  device_clock::Clock::time_point writeDone_{};
};

}  // namespace camemu
