#include "ap1302/ap1302.h"

#include <algorithm>

#include "sensor/ar_sensor.h"

namespace camemu {

namespace {

constexpr uint16_t kChipVersionReg = 0x0000;
constexpr uint16_t kFrameCountReg = 0x0002;
constexpr uint16_t kExposureHighReg = 0x00E8;  // current exposure, microseconds
constexpr uint16_t kExposureLowReg = 0x00EA;
constexpr uint16_t kCurrentGainReg = 0x0192;
constexpr uint16_t kOutWidthReg = 0x2000;
constexpr uint16_t kOutHeightReg = 0x2002;
constexpr uint16_t kOutFormatReg = 0x2012;
constexpr uint16_t kAeMinHighReg = 0x2024;
constexpr uint16_t kAeMinLowReg = 0x2026;
constexpr uint16_t kAeMaxHighReg = 0x2028;
constexpr uint16_t kAeMaxLowReg = 0x202A;
constexpr uint16_t kExposureModeReg = 0x5002;
constexpr uint16_t kGainReg = 0x5006;
constexpr uint16_t kExposureTimeHighReg = 0x500C;
constexpr uint16_t kExposureTimeLowReg = 0x500E;
constexpr uint16_t kBootdataStageReg = 0x6002;
constexpr uint16_t kSystemStateReg = 0x601A;
constexpr uint16_t kSensorCtlReg = 0x60A0;
constexpr uint16_t kSensorDataReg = 0x60A2;
constexpr uint16_t kSensorResultReg = 0x60A4;
constexpr uint16_t kSensorRegReg = 0x60A6;
constexpr uint16_t kSensorModeReg = 0x60A8;
constexpr uint16_t kSensorWidthReg = 0x60AA;
constexpr uint16_t kSensorCommandReg = 0x60AC;
constexpr uint16_t kResetControlReg = 0x6126;
constexpr uint16_t kTimestampReg = 0x6128;  // four words: seconds, then fraction in 1/2^32 s
constexpr uint16_t kAdvWindowFirst = 0xE000;
constexpr uint16_t kAdvWindowLast = 0xEFFE;
constexpr uint16_t kAdvPageHighReg = 0xF038;
constexpr uint16_t kAdvPageLowReg = 0xF03A;

constexpr uint16_t kStandbyBit = 0x0200;
constexpr uint16_t kWakeCommand = 0x0380;
constexpr uint16_t kResetTimestampBit = 0x0100;
constexpr uint16_t kResetFrameCountBit = 0x0200;
constexpr uint16_t kReadCommand = 0x6032;
constexpr uint16_t kWriteCommand = 0x0301;
constexpr uint16_t kBusyBits = 0x0007;
constexpr uint16_t kReadControl = 0x0300;   // high byte of 0x60A0 for a read
constexpr uint16_t kWriteControl = 0xF300;  // high byte of 0x60A4 for a write
constexpr uint16_t kSensorMode = 0x0000;    // 0x60A8: 16-bit register, 16-bit data
constexpr uint16_t kSensorWidth = 0x0002;   // 0x60AA: two data bytes

// The ADV_SIPM sensor master in the advanced register space.
constexpr uint32_t kSipmGo = 0x00290000;
constexpr uint32_t kSipmCtl = 0x00290004;
constexpr uint32_t kSipmAddr = 0x00290008;
constexpr uint32_t kSipmReg = 0x0029000C;
constexpr uint32_t kSipmData = 0x00290010;
constexpr uint32_t kSipmCtlRead = 0x01;
constexpr uint32_t kSipmCtlAddress = 0x08;  // address phase: clears once the sensor acknowledged
constexpr uint32_t kSipmCtlNack = 0x10;

constexpr uint8_t kExposureModeAuto = 0xC;
constexpr uint8_t kExposureModeAutoGain = 0x9;

struct RegisterDefault {
  uint16_t reg;
  uint16_t value;
};

// Power-on values of the registers the host reads and writes.
constexpr RegisterDefault kDefaults[] = {
    {0x1010, 0x0100},  // digital zoom 1.0
    {0x100C, 0x0000},  // flip
    {0x1016, 0x0000},  // special effect
    {0x1018, 0x44E9},  // JPEG quality 233
    {0x118C, 0x0080},  // pan 0.5
    {0x118E, 0x0080},  // tilt 0.5
    {kOutWidthReg, 1920},
    {kOutHeightReg, 1080},
    {kOutFormatReg, 0x0050},  // YUV 4:2:2
    {0x2020, 0x1E00},         // maximum frame rate 30
    {kAeMinHighReg, 0x0000},  // exposure limits 16666..66666 us
    {kAeMinLowReg, 0x411A},
    {kAeMaxHighReg, 0x0001},
    {kAeMaxLowReg, 0x046A},
    {kExposureModeReg, 0x029C},  // auto
    {kGainReg, 0x0100},          // 1x
    {kExposureTimeHighReg, 0x0000},  // 33333 us
    {kExposureTimeLowReg, 0x8235},
    {0x501A, 0x0100},  // backlight compensation 1.0
    {0x5100, 0x115F},  // white balance auto
    {0x510A, 5000},    // white balance temperature
    {0x52DE, 0x0001},  // eHDR off
    {0x5440, 0x0000},  // flicker off
    {0x6132, 0x0000},  // throughput
    {0x7000, 0x0000},  // brightness 0
    {0x7002, 0x0000},  // contrast 0
    {0x7006, 0x1000},  // saturation 1.0
    {0x700A, 0x2333},  // gamma 2.2
    {0x700C, 0x0000},  // denoise 0
    {0x7010, 0x0000},  // sharpness 0
    {0x71EA, 0x0021},  // eHDR exposures: minimum 1, maximum 4
};

bool IsAdvWindow(uint16_t reg) { return reg >= kAdvWindowFirst && reg <= kAdvWindowLast; }

uint16_t High(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
uint16_t Low(uint32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

Ap1302::Ap1302(std::map<uint8_t, ArSensor*> sensors)
    : sensors_(std::move(sensors)), regs_(0x8000, 0) {
  Boot(false, true);
}

void Ap1302::Boot(bool bootdataPresent, bool afterPowerUp) {
  std::fill(regs_.begin(), regs_.end(), 0);
  for (const RegisterDefault& d : kDefaults) Store(d.reg, d.value);
  Store(kChipVersionReg, kChipVersion);
  Store(kBootdataStageReg, bootdataPresent ? 0xFFFF : 0x0000);
  // The ISP comes up running; the bridge puts it in standby when a stream stops.
  adv_.clear();
  sensorAccess_ = {};
  sipm_ = {};
  awakeAt_.reset();
  frames_ = 0;
  epoch_ = device_clock::Now();
  booted_ = afterPowerUp ? epoch_ : epoch_ + timing_.boot;
  inReset_ = false;
}

void Ap1302::SetOutputFormat(uint16_t width, uint16_t height, uint8_t formatCode) {
  Store(kOutWidthReg, width);
  Store(kOutHeightReg, height);
  Store(kOutFormatReg, formatCode);
}

void Ap1302::SetStandby(bool standby) {
  uint16_t state = Stored(kSystemStateReg);
  Store(kSystemStateReg, standby ? (state | kStandbyBit) : (state & ~kStandbyBit));
  awakeAt_.reset();
}

bool Ap1302::Awake() const { return !(Stored(kSystemStateReg) & kStandbyBit); }

void Ap1302::Settle() {
  if (awakeAt_ && device_clock::Now() >= *awakeAt_) SetStandby(false);
  Settle(sensorAccess_);
  Settle(sipm_);
}

bool Ap1302::Write(uint32_t reg, int regWidth, std::span<const uint8_t> data) {
  if (!Booted() || regWidth != 2) return false;
  Settle();
  // Bytes land in 16-bit registers; a register is written once its bytes of this transfer are in.
  uint32_t address = reg & 0xFFFF;
  size_t i = 0;
  while (i < data.size()) {
    uint16_t word = static_cast<uint16_t>(address & 0xFFFE);
    uint16_t value = Stored(word);
    do {
      int shift = (address & 1) ? 0 : 8;
      value = static_cast<uint16_t>((value & ~(0xFF << shift)) | data[i] << shift);
      ++i;
      address = (address + 1) & 0xFFFF;
    } while (i < data.size() && (address & 1));
    WriteRegister(word, value);
  }
  return true;
}

bool Ap1302::Read(uint32_t reg, int regWidth, std::span<uint8_t> out) {
  if (!Booted() || regWidth != 2) return false;
  Settle();
  uint32_t address = reg & 0xFFFF;
  size_t i = 0;
  while (i < out.size()) {
    uint16_t value = ReadRegister(static_cast<uint16_t>(address & 0xFFFE));
    do {
      out[i] = static_cast<uint8_t>((address & 1) ? value : value >> 8);
      ++i;
      address = (address + 1) & 0xFFFF;
    } while (i < out.size() && (address & 1));
  }
  return true;
}

uint16_t Ap1302::Peek(uint16_t reg) const {
  reg &= 0xFFFE;
  uint16_t value;
  if (LiveValue(reg, value)) return value;
  if (IsAdvWindow(reg)) return AdvHalf(reg);
  return Stored(reg);
}

uint16_t Ap1302::ReadRegister(uint16_t reg) { return Peek(reg); }

void Ap1302::WriteRegister(uint16_t reg, uint16_t value) {
  uint16_t dummy;
  if (reg == kChipVersionReg || LiveValue(reg, dummy)) return;  // read-only
  switch (reg) {
    case kSystemStateReg:
      if (value != kWakeCommand) {
        Store(reg, value);
      } else if (!Awake() && !awakeAt_) {
        awakeAt_ = device_clock::Now() + timing_.wake;
      }
      return;
    case kResetControlReg:
      if (value & kResetTimestampBit) epoch_ = device_clock::Now();
      if (value & kResetFrameCountBit) frames_ = 0;
      Store(reg, value & ~(kResetTimestampBit | kResetFrameCountBit));  // the bits self-clear
      return;
    case kSensorCommandReg:
      WriteSensorCommand(value);
      return;
    default:
      if (IsAdvWindow(reg)) {
        WriteAdvHalf(reg, value);
      } else {
        Store(reg, value);
      }
  }
}

bool Ap1302::LiveValue(uint16_t reg, uint16_t& value) const {
  switch (reg) {
    case kFrameCountReg:
      value = static_cast<uint16_t>((frames_ & 0xFF) << 8);
      return true;
    case kExposureHighReg:
      value = High(CurrentExposure());
      return true;
    case kExposureLowReg:
      value = Low(CurrentExposure());
      return true;
    case kCurrentGainReg:
      value = CurrentGain();
      return true;
    default:
      break;
  }
  if (reg >= kTimestampReg && reg < kTimestampReg + 8) {
    auto elapsed = device_clock::Now() - epoch_;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    uint32_t seconds = static_cast<uint32_t>(ns / 1'000'000'000);
    uint32_t fraction = static_cast<uint32_t>(((ns % 1'000'000'000) << 32) / 1'000'000'000);
    uint32_t half = reg < kTimestampReg + 4 ? seconds : fraction;
    value = (reg & 2) ? Low(half) : High(half);
    return true;
  }
  return false;
}

// The exposure loop is modelled, not simulated: in the automatic modes the current values walk
// through the allowed range with the frames, so that they visibly move while streaming.
uint32_t Ap1302::CurrentExposure() const {
  uint32_t manual = static_cast<uint32_t>(Stored(kExposureTimeHighReg)) << 16 |
                    Stored(kExposureTimeLowReg);
  if ((Stored(kExposureModeReg) & 0xF) != kExposureModeAuto) return manual;
  uint32_t lo = static_cast<uint32_t>(Stored(kAeMinHighReg)) << 16 | Stored(kAeMinLowReg);
  uint32_t hi = static_cast<uint32_t>(Stored(kAeMaxHighReg)) << 16 | Stored(kAeMaxLowReg);
  if (hi <= lo) return lo;
  return lo + static_cast<uint32_t>((frames_ * 997) % (uint64_t{hi} - lo + 1));
}

uint16_t Ap1302::CurrentGain() const {
  if ((Stored(kExposureModeReg) & 0xF) != kExposureModeAutoGain) return Stored(kGainReg);
  return static_cast<uint16_t>((1 + frames_ % 8) << 8);
}

uint32_t Ap1302::AdvAddress(uint16_t reg) const {
  uint32_t page = static_cast<uint32_t>(Stored(kAdvPageHighReg)) << 16 | Stored(kAdvPageLowReg);
  return page + (reg - kAdvWindowFirst);
}

uint32_t Ap1302::AdvWordOr0(uint32_t address) const {
  auto it = adv_.find(address & ~3u);
  return it == adv_.end() ? 0 : it->second;
}

uint16_t Ap1302::AdvHalf(uint16_t reg) const {
  uint32_t address = AdvAddress(reg);
  uint32_t word = AdvWordOr0(address);
  return (address & 2) ? Low(word) : High(word);
}

// 32-bit registers: the write of the low half completes the word and acts on it.
void Ap1302::WriteAdvHalf(uint16_t reg, uint16_t value) {
  uint32_t address = AdvAddress(reg);
  uint32_t& word = AdvWord(address);
  if (!(address & 2)) {
    word = (word & 0x0000FFFF) | static_cast<uint32_t>(value) << 16;
    return;
  }
  word = (word & 0xFFFF0000) | value;
  if ((address & ~3u) == kSipmGo && (word & 1)) Start(sipm_, Command::SipmGo);
}

// The command takes the block as it stands now; a block written afterwards does not count. Any
// block other than the read or the write, or any command while the ISP sleeps, leaves the engine
// idle with no result.
void Ap1302::WriteSensorCommand(uint16_t value) {
  if (sensorAccess_.command != Command::None) return;  // one access at a time
  Store(kSensorCommandReg, value & ~kBusyBits);
  if (!Awake()) return;
  const bool common = Stored(kSensorModeReg) == kSensorMode && Stored(kSensorWidthReg) == kSensorWidth;
  const uint16_t control = Stored(kSensorCtlReg);
  const uint16_t result = Stored(kSensorResultReg);
  if (value == kReadCommand && common && (control & 0xFF00) == kReadControl &&
      Stored(kSensorRegReg) == kSensorResultReg) {
    sensorAccess_.sensorId = static_cast<uint8_t>(control);
    sensorAccess_.sensorReg = Stored(kSensorDataReg);
    Start(sensorAccess_, Command::SensorRead);
  } else if (value == kWriteCommand && common && control == 0 && (result & 0xFF00) == kWriteControl) {
    sensorAccess_.sensorId = static_cast<uint8_t>(result);
    sensorAccess_.sensorReg = Stored(kSensorRegReg);
    sensorAccess_.data = Stored(kSensorDataReg);
    Start(sensorAccess_, Command::SensorWrite);
  } else {
    return;
  }
  Store(kSensorCommandReg, value);
}

void Ap1302::Start(Busy& busy, Command command) {
  busy.command = command;
  busy.due = device_clock::Now() + timing_.access;
}

void Ap1302::Settle(Busy& busy) {
  if (busy.command == Command::None || busyForever_ || device_clock::Now() < busy.due) return;
  const Busy done = busy;
  busy.command = Command::None;
  Finish(done);
}

ArSensor* Ap1302::SensorAt(uint32_t id) const {
  auto it = sensors_.find(static_cast<uint8_t>(id & 0xFE));
  return it == sensors_.end() ? nullptr : it->second;
}

void Ap1302::Finish(const Busy& busy) {
  switch (busy.command) {
    case Command::SensorRead: {
      // A sensor that does not acknowledge reads as 0.
      ArSensor* sensor = SensorAt(busy.sensorId);
      Store(kSensorResultReg, sensor ? sensor->Read(busy.sensorReg) : 0);
      Store(kSensorCommandReg, Stored(kSensorCommandReg) & ~kBusyBits);
      return;
    }
    case Command::SensorWrite:
      if (ArSensor* sensor = SensorAt(busy.sensorId)) sensor->Write(busy.sensorReg, busy.data);
      Store(kSensorCommandReg, Stored(kSensorCommandReg) & ~kBusyBits);
      return;
    case Command::SipmGo: {
      ArSensor* sensor = SensorAt(AdvWordOr0(kSipmAddr));
      uint32_t& ctl = AdvWord(kSipmCtl);
      if (ctl & kSipmCtlAddress) {
        ctl = sensor ? 0 : (ctl | kSipmCtlNack);
      } else if (ctl & kSipmCtlRead) {
        if (sensor) {
          AdvWord(kSipmData) = sensor->Read(static_cast<uint16_t>(AdvWordOr0(kSipmReg)));
        } else {
          ctl |= kSipmCtlNack;
        }
      }
      AdvWord(kSipmGo) = 0;
      return;
    }
    case Command::None:
      return;
  }
}

}  // namespace camemu
