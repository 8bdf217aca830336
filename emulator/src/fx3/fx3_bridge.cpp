#include "fx3/fx3_bridge.h"

#include <algorithm>

#include "camemu/uvc_protocol.h"
#include "fx3/bridge_host.h"
#include "i2c/i2c_bus.h"
#include "mcu/paxs_mcu.h"
#include "sensor/ar_sensor.h"

namespace camemu {

namespace {

constexpr uint8_t kGet = uvc::kInfoGet;
constexpr uint8_t kSet = uvc::kInfoSet;

constexpr uint8_t kVersion = 1;
constexpr uint8_t kProgramMode = 2;
constexpr uint8_t kResetUvc = 3;
constexpr uint8_t kSensorUid = 4;
constexpr uint8_t kIspWindow = 5;
constexpr uint8_t kGenericI2c = 6;
constexpr uint8_t kOspFlag = 7;
constexpr uint8_t kTimestamp = 8;
constexpr uint8_t kIspReset = 9;
constexpr uint8_t kMcuBootMode = 12;

constexpr uint8_t kWindowRead = 0x01;
constexpr uint8_t kWindowWrite = 0x00;

void PutBe32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

}  // namespace

Fx3Bridge::Fx3Bridge(const std::array<uint8_t, 4>& firmware, uint16_t i2cPayloadLength, I2cBus& bus,
                     const ArSensor* sensor, PaxsMcu* mcu, BridgeHost& host)
    : firmware_(firmware),
      i2cLength_(i2cPayloadLength ? i2cPayloadLength : DefaultI2cPayloadLength(firmware)),
      bus_(bus),
      sensor_(sensor),
      mcu_(mcu),
      host_(host),
      i2cResponse_(I2cPayloadLength(), 0) {}

uint16_t Fx3Bridge::DefaultI2cPayloadLength(const std::array<uint8_t, 4>& firmware) {
  bool shortPayload = firmware[0] > 23 || (firmware[0] == 23 && firmware[1] >= 12);
  return shortPayload ? 256 : 512;
}

const Fx3Bridge::Selector* Fx3Bridge::FindSelector(uint8_t id) {
  static constexpr Selector kSelectors[] = {
      {kVersion, kGet, 4},        {kProgramMode, kSet, 1}, {kResetUvc, kSet, 1},
      {kSensorUid, kGet, 16},     {kIspWindow, kGet | kSet, 5},
      {kGenericI2c, kGet | kSet, 0},
      {kOspFlag, kSet, 1},        {kTimestamp, kGet, 8},   {kIspReset, kSet, 1},
      {kMcuBootMode, kSet, 1},
  };
  for (const Selector& s : kSelectors) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

Status Fx3Bridge::Request(uint8_t request, uint8_t selector, std::span<uint8_t> data) {
  const Selector* s = FindSelector(selector);
  if (!s) return Status::Stall;
  uint16_t length = s->length ? s->length : I2cPayloadLength();
  switch (request) {
    case uvc::kGetInfo:
      if (data.size() != 1) return Status::Stall;
      data[0] = s->info;
      return Status::Ok;
    case uvc::kGetLen:
      if (data.size() != 2) return Status::Stall;
      data[0] = static_cast<uint8_t>(length);
      data[1] = static_cast<uint8_t>(length >> 8);
      return Status::Ok;
    case uvc::kGetCur:
      if (!(s->info & kGet) || data.size() != length) return Status::Stall;
      return Get(selector, data);
    case uvc::kGetMin:
    case uvc::kGetMax:
    case uvc::kGetDef:
      // A vendor command has no range: its bounds and default are what it holds now, and a
      // command that only takes data holds nothing.
      if (data.size() != length) return Status::Stall;
      if (s->info & kGet) return Get(selector, data);
      std::fill(data.begin(), data.end(), 0);
      return Status::Ok;
    case uvc::kGetRes:
      if (data.size() != length) return Status::Stall;
      std::fill(data.begin(), data.end(), 0);
      return Status::Ok;
    case uvc::kSetCur:
      if (!(s->info & kSet) || data.size() != length) return Status::Stall;
      return Set(selector, data);
    default:
      return Status::Stall;
  }
}

Status Fx3Bridge::Get(uint8_t selector, std::span<uint8_t> data) {
  switch (selector) {
    case kVersion:
      std::copy(firmware_.begin(), firmware_.end(), data.begin());
      return Status::Ok;
    case kSensorUid: {
      if (!sensor_) return Status::Stall;
      auto id = sensor_->FuseId();
      std::copy(id.begin(), id.end(), data.begin());
      return Status::Ok;
    }
    case kIspWindow:
      std::copy(windowResponse_.begin(), windowResponse_.end(), data.begin());
      return Status::Ok;
    case kGenericI2c:
      std::copy(i2cResponse_.begin(), i2cResponse_.end(), data.begin());
      return Status::Ok;
    case kTimestamp: {
      uint32_t frames = 0, ms = 0;
      host_.FrameStamp(frames, ms);
      PutBe32(data.data(), frames);
      PutBe32(data.data() + 4, ms);
      return Status::Ok;
    }
    default:
      return Status::Stall;
  }
}

Status Fx3Bridge::Set(uint8_t selector, std::span<const uint8_t> data) {
  switch (selector) {
    case kProgramMode:
      if (data[0] != 0x01) return Status::Stall;
      host_.EnterProgramMode();
      return Status::Ok;
    case kResetUvc:
      if (data[0] != 0x01) return Status::Stall;
      host_.Reenumerate();
      return Status::Ok;
    case kIspWindow:
      return RegisterWindow(data);
    case kGenericI2c:
      return GenericI2c(data);
    case kOspFlag:
      return host_.SetOspFlag(data[0]) ? Status::Ok : Status::Stall;
    case kIspReset:
      return host_.SetIspResetLine(data[0]) ? Status::Ok : Status::Stall;
    case kMcuBootMode:
      return mcu_ && mcu_->SetBootMode(data[0]) ? Status::Ok : Status::Stall;
    default:
      return Status::Stall;
  }
}

Status Fx3Bridge::RegisterWindow(std::span<const uint8_t> data) {
  uint32_t reg = static_cast<uint32_t>(data[1]) << 8 | data[2];
  if (data[0] == kWindowWrite) {
    return bus_.Write(kIspAddress, reg, 2, data.subspan(3, 2)) ? Status::Ok : Status::Stall;
  }
  if (data[0] != kWindowRead) return Status::Stall;
  std::array<uint8_t, 2> value{};
  if (!bus_.Read(kIspAddress, reg, 2, value)) return Status::Stall;
  windowResponse_ = {data[0], data[1], data[2], value[0], value[1]};
  return Status::Ok;
}

Status Fx3Bridge::GenericI2c(std::span<const uint8_t> data) {
  uint8_t address = data[0] >> 1;
  bool read = data[0] & 1;
  int width = data[1];
  if (width != 1 && width != 2 && width != 4) return Status::Stall;
  uint32_t reg = 0;
  for (int i = 0; i < width; ++i) reg = reg << 8 | data[2 + i];
  size_t lengthAt = 2 + width;
  size_t count = static_cast<size_t>(data[lengthAt]) << 8 | data[lengthAt + 1];
  size_t dataAt = lengthAt + 2;
  if (count > data.size() - dataAt) return Status::Stall;
  if (!read) {
    return bus_.Write(address, reg, width, data.subspan(dataAt, count)) ? Status::Ok
                                                                        : Status::Stall;
  }
  // The response echoes the request with the data filled in.
  std::vector<uint8_t> response(data.begin(), data.end());
  if (!bus_.Read(address, reg, width, std::span(response).subspan(dataAt, count))) {
    return Status::Stall;
  }
  i2cResponse_ = std::move(response);
  return Status::Ok;
}

}  // namespace camemu
