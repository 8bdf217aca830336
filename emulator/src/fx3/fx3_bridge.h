// The FX3 bridge firmware's vendor extension unit. Each selector has a fixed direction and
// payload length; anything else stalls, and a stalled request changes no state. GET_MIN, GET_MAX
// and GET_DEF answer what GET_CUR would (zeros for a selector without GET), GET_RES zeros.
//   1 GET 4      firmware version bytes
//   2 SET 1      0x01: restart into the USB boot loader (program mode)
//   3 SET 1      0x01: re-enumerate (streaming stops)
//   4 GET 16     sensor fuse ID, in the order of its text
//   5 SET/GET 5  AP1302 register window: SET_CUR reads (0x01) or writes (0x00) one register,
//                GET_CUR returns the prepared read response
//   6 SET/GET L  generic I2C transfer; L is the device's own (GET_LEN answers it), by default 256
//                from firmware 23.12 on, 512 before
//   7 SET 1      on-camera profile flag
//   8 GET 8      frame count and timestamp (ms), both big-endian
//   9 SET 1      ISP reset line level (0 or 1)
//  12 SET 1      micro-controller boot mode
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "camemu/status.h"

namespace camemu {

class ArSensor;
class BridgeHost;
class I2cBus;
class PaxsMcu;

class Fx3Bridge {
 public:
  static constexpr uint8_t kIspAddress = 0x3D;

  // `sensor` and `mcu` may be null; none of the references is owned. `i2cPayloadLength` 0: by
  // firmware version.
  Fx3Bridge(const std::array<uint8_t, 4>& firmware, uint16_t i2cPayloadLength, I2cBus& bus,
            const ArSensor* sensor, PaxsMcu* mcu, BridgeHost& host);

  Status Request(uint8_t request, uint8_t selector, std::span<uint8_t> data);

  // Generic I2C payload length this firmware accepts.
  uint16_t I2cPayloadLength() const { return i2cLength_; }
  static uint16_t DefaultI2cPayloadLength(const std::array<uint8_t, 4>& firmware);

 private:
  struct Selector {
    uint8_t id;
    uint8_t info;     // GET_INFO bits
    uint16_t length;  // 0: the generic I2C payload length
  };
  static const Selector* FindSelector(uint8_t id);

  Status Get(uint8_t selector, std::span<uint8_t> data);
  Status Set(uint8_t selector, std::span<const uint8_t> data);
  Status RegisterWindow(std::span<const uint8_t> data);
  Status GenericI2c(std::span<const uint8_t> data);

  std::array<uint8_t, 4> firmware_;
  uint16_t i2cLength_;
  I2cBus& bus_;
  const ArSensor* sensor_;
  PaxsMcu* mcu_;
  BridgeHost& host_;
  std::array<uint8_t, 5> windowResponse_{};
  std::vector<uint8_t> i2cResponse_;
};

}  // namespace camemu
