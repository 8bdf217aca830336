// The onsemi AP1302 ISP at I2C address 0x3D: one file of 16-bit registers, big-endian on the
// wire, with the behaviour the host relies on:
// - chip version 0x0265 at 0x0000, error code 0x0006, bootdata stage 0x6002 (0xFFFF once the
//   bootdata from the EEPROM runs, 0 when there was none to load);
// - system state 0x601A (bit 0x0200: standby; writing 0x0380 wakes the ISP);
// - the sensor-access engine 0x60A0-0x60AC and the ADV_SIPM sensor master behind the
//   0xE000-0xEFFF window into the advanced register space (page selected at 0xF038);
// - live frame counter, timestamp, current gain and exposure;
// - output size and format of the capture format the host selected.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "i2c/i2c_device.h"

namespace camemu {

class ArSensor;

class Ap1302 : public I2cDevice {
 public:
  static constexpr uint8_t kI2cAddress = 0x3D;
  static constexpr uint16_t kChipVersion = 0x0265;

  // The sensors on the AP1302's own bus, by I2C address in 8-bit form; not owned.
  explicit Ap1302(std::map<uint8_t, ArSensor*> sensors);

  bool Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) override;
  bool Read(uint32_t reg, int regWidth, std::span<uint8_t> out) override;

  // The reset line: held, the chip answers nothing; released, it boots again, from the bootdata
  // EEPROM when that holds an image.
  void HoldInReset() { inReset_ = true; }
  void Boot(bool bootdataPresent);
  bool InReset() const { return inReset_; }

  // Fed by the bridge while it streams.
  void SetOutputFormat(uint16_t width, uint16_t height, uint8_t formatCode);
  void SetStandby(bool standby);
  void CountFrames(uint64_t frames) { frames_ += frames; }

  // How long the sensor-access engines stay busy: status reads that still show busy after a
  // command, or never finishing at all.
  void SetBusyPolls(int polls) { busyPolls_ = polls < 0 ? 0 : polls; }
  void SetBusyForever(bool forever) { busyForever_ = forever; }

  // Inspection: the value a host read would return now, without its side effects; and a store
  // that bypasses the register behaviour.
  uint16_t Peek(uint16_t reg) const;
  void Poke(uint16_t reg, uint16_t value) { regs_[reg >> 1] = value; }

 private:
  enum class Command { None, SensorRead, SensorWrite, SipmGo };
  struct Busy {
    Command command = Command::None;
    int pollsLeft = 0;
  };

  uint16_t ReadRegister(uint16_t reg);
  void WriteRegister(uint16_t reg, uint16_t value);
  uint16_t Stored(uint16_t reg) const { return regs_[reg >> 1]; }
  void Store(uint16_t reg, uint16_t value) { regs_[reg >> 1] = value; }
  bool LiveValue(uint16_t reg, uint16_t& value) const;
  uint32_t CurrentExposure() const;
  uint16_t CurrentGain() const;

  // Advanced register space behind the 0xE000 window.
  uint32_t AdvAddress(uint16_t reg) const;
  uint16_t AdvHalf(uint16_t reg) const;
  void WriteAdvHalf(uint16_t reg, uint16_t value);
  uint32_t& AdvWord(uint32_t address) { return adv_[address & ~3u]; }
  uint32_t AdvWordOr0(uint32_t address) const;

  void Start(Busy& busy, Command command);
  bool Poll(Busy& busy);  // one status read: true while still busy
  void Finish(Command command);
  ArSensor* SensorAt(uint32_t id) const;

  std::map<uint8_t, ArSensor*> sensors_;
  std::vector<uint16_t> regs_;
  std::unordered_map<uint32_t, uint32_t> adv_;
  Busy sensorAccess_;
  Busy sipm_;
  int busyPolls_ = 2;
  bool busyForever_ = false;
  bool inReset_ = false;
  uint64_t frames_ = 0;
  std::chrono::steady_clock::time_point epoch_;
};

}  // namespace camemu
