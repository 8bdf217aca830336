// The onsemi AP1302 ISP at I2C address 0x3D: one file of 16-bit registers, big-endian on the
// wire, with the behaviour the host relies on:
// - chip version 0x0265 at 0x0000, error code 0x0006, bootdata stage 0x6002 (0xFFFF once the
//   bootdata from the EEPROM runs, 0 when there was none to load);
// - system state 0x601A (bit 0x0200: standby, entered when a stream stops; writing 0x0380 wakes
//   the ISP, which takes the wake time: until then the bit stays set);
// - the sensor-access engine 0x60A0-0x60AC: writing a command to 0x60AC takes the block
//   0x60A0-0x60AA as it stands then; only the exact read and write blocks run, and only while
//   the ISP is awake. The ADV_SIPM sensor master behind the 0xE000-0xEFFF window into the
//   advanced register space (page selected at 0xF038). Both stay busy for the access time;
// - after its reset line is released the chip answers nothing until it has booted;
// - live frame counter, timestamp, current gain and exposure;
// - output size and format of the capture format the host selected.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "camemu/device_clock.h"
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

  using Clock = device_clock::Clock;
  struct Timing {
    Clock::duration access = std::chrono::microseconds(2500);  // one sensor-bus access
    Clock::duration wake = std::chrono::milliseconds(12);      // standby to running
    Clock::duration boot = std::chrono::milliseconds(20);      // reset released to answering
  };
  void SetTiming(const Timing& timing) { timing_ = timing; }

  // The reset line: held, the chip answers nothing; released, it boots again, from the bootdata
  // EEPROM when that holds an image, and answers once the boot time has passed. Power-up is
  // long over by the time a host sees the camera: `afterPowerUp` boots at once.
  void HoldInReset() { inReset_ = true; }
  void Boot(bool bootdataPresent, bool afterPowerUp = false);
  bool InReset() const { return inReset_; }
  // Brings the time-driven state (wake-up, sensor accesses) up to the device clock.
  void Settle();

  // Fed by the bridge while it streams.
  void SetOutputFormat(uint16_t width, uint16_t height, uint8_t formatCode);
  void SetStandby(bool standby);
  void CountFrames(uint64_t frames) { frames_ += frames; }

  // The sensor-access engines never finish.
  void SetBusyForever(bool forever) { busyForever_ = forever; }

  // Inspection: the value a host read would return now, without its side effects; and a store
  // that bypasses the register behaviour.
  uint16_t Peek(uint16_t reg) const;
  void Poke(uint16_t reg, uint16_t value) { regs_[reg >> 1] = value; }

 private:
  enum class Command { None, SensorRead, SensorWrite, SipmGo };
  struct Busy {
    Command command = Command::None;
    Clock::time_point due;
    uint8_t sensorId = 0;  // the block as it stood when the command was written
    uint16_t sensorReg = 0;
    uint16_t data = 0;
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

  void WriteSensorCommand(uint16_t value);
  bool Awake() const;
  bool Booted() const { return !inReset_ && device_clock::Now() >= booted_; }
  void Start(Busy& busy, Command command);
  void Settle(Busy& busy);
  void Finish(const Busy& busy);
  ArSensor* SensorAt(uint32_t id) const;

  std::map<uint8_t, ArSensor*> sensors_;
  std::vector<uint16_t> regs_;
  std::unordered_map<uint32_t, uint32_t> adv_;
  Busy sensorAccess_;
  Busy sipm_;
  Timing timing_;
  std::optional<Clock::time_point> awakeAt_;  // a wake-up under way
  Clock::time_point booted_;
  bool busyForever_ = false;
  bool inReset_ = false;
  uint64_t frames_ = 0;
  Clock::time_point epoch_;
};

}  // namespace camemu
