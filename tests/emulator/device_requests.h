// Requests to an emulated camera in the byte layouts its firmware defines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camemu/camera.h"
#include "camemu/device_clock.h"
#include "camemu/uvc_protocol.h"
#include "camemu/world.h"

namespace camemu::test {

// The devices' clock stands still while one lives, except for the time their transfers take and
// what the test lets pass.
class DrivenClock {
 public:
  // Driven mode is on for exactly this object's lifetime; copying is deleted so no second
  // destructor can switch it off while the first object still lives.
  DrivenClock() { device_clock::SetDriven(true); }
  ~DrivenClock() { device_clock::SetDriven(false); }
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;
  static device_clock::Clock::time_point Now() { return device_clock::Now(); }
  static void Pass(device_clock::Clock::duration d) { device_clock::Advance(d); }
};

// Loads the named preset world and returns its first camera; at(0) throws std::out_of_range when
// the world has none.
inline std::shared_ptr<Camera> Preset(const std::string& name) {
  return World::Load(name)->Cameras().at(0);
}

// One span carries the bytes a SET request sends and receives the bytes a GET request returns, so
// callers can reuse one buffer for both steps.
inline Status Xu(Camera& camera, uint8_t request, uint8_t selector, std::span<uint8_t> data) {
  return camera.ControlRequest(request, uvc::kExtensionUnitId, selector, data);
}

inline Status XuSet(Camera& camera, uint8_t selector, std::vector<uint8_t> data) {
  return Xu(camera, uvc::kSetCur, selector, data);
}

// The AP1302 register window, selector 5.
inline std::optional<uint16_t> WindowRead(Camera& camera, uint16_t reg) {
  // Selector 5 reads in two steps. SET_CUR with operation 0x01 and the big-endian register
  // prepares the read. GET_CUR then refills the same five bytes, and the value comes back
  // big-endian in bytes 3 and 4. For register 0x0000 the buffer goes out as {01 00 00 00 00} and
  // returns as {01 00 00 02 65}, giving 0x0265.
  std::vector<uint8_t> b{0x01, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0, 0};
  if (Xu(camera, uvc::kSetCur, 5, b) != Status::Ok) return std::nullopt;
  if (Xu(camera, uvc::kGetCur, 5, b) != Status::Ok) return std::nullopt;
  return static_cast<uint16_t>(b[3] << 8 | b[4]);
}

inline Status WindowWrite(Camera& camera, uint16_t reg, uint16_t value) {
  return XuSet(camera, 5,
               {0x00, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// The generic I2C payload of selector 6: address byte, register width, register, length, data.
inline std::vector<uint8_t> I2cPayload(uint8_t address, bool read, uint32_t reg, int width,
                                       uint16_t count, std::span<const uint8_t> data,
                                       size_t length) {
  // Zero-filled to the full control length. The address byte is the 7-bit address shifted left
  // with the read flag in bit 0, so a read from 0x54 gives 0xA9.
  std::vector<uint8_t> p(length, 0);
  p[0] = static_cast<uint8_t>(address << 1 | (read ? 1 : 0));
  p[1] = static_cast<uint8_t>(width);
  // Register bytes go most significant first; width 2 and register 0x017E give 0x01, 0x7E.
  for (int i = 0; i < width; ++i) p[2 + i] = static_cast<uint8_t>(reg >> (8 * (width - 1 - i)));
  p[2 + width] = static_cast<uint8_t>(count >> 8);
  p[3 + width] = static_cast<uint8_t>(count);
  for (size_t i = 0; i < data.size() && 4 + width + i < length; ++i) p[4 + width + i] = data[i];
  return p;
}

inline std::optional<std::vector<uint8_t>> I2cRead(Camera& camera, uint8_t address, uint32_t reg,
                                                   int width, uint16_t count,
                                                   size_t length = 256) {
  // SET_CUR sends the request and GET_CUR refills the same buffer. The data is taken from just
  // past the request header, at 4 + width.
  std::vector<uint8_t> p = I2cPayload(address, true, reg, width, count, {}, length);
  if (Xu(camera, uvc::kSetCur, 6, p) != Status::Ok) return std::nullopt;
  if (Xu(camera, uvc::kGetCur, 6, p) != Status::Ok) return std::nullopt;
  return std::vector<uint8_t>(p.begin() + 4 + width, p.begin() + 4 + width + count);
}

inline Status I2cWrite(Camera& camera, uint8_t address, uint32_t reg, int width,
                       std::vector<uint8_t> data, size_t length = 256) {
  std::vector<uint8_t> p =
      I2cPayload(address, false, reg, width, static_cast<uint16_t>(data.size()), data, length);
  return Xu(camera, uvc::kSetCur, 6, p);
}

}  // namespace camemu::test
