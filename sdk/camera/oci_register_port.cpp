/*
 * Reads and writes AP1302 registers through the bridge's register window. Each access packs a
 * direction byte, the register's high and low bytes, and two data bytes into one five-byte window.
 * A read exchanges the window and takes the value from its last two bytes; a write only sets it.
 */
#include "camera/oci_register_port.h"

#include <array>

namespace {

constexpr uint8_t kWindowRead = 0x01;
constexpr uint8_t kWindowWrite = 0x00;

}  // namespace

orvix::Status OciRegisterPort::AP1302Read(uint16_t reg, uint16_t& value) {
  // The two trailing zeros are where the read value comes back, high byte first; e.g. register
  // 0x5002 sends {0x01, 0x50, 0x02, 0, 0}.
  std::array<uint8_t, 5> window = {kWindowRead, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0, 0};
  if (!orvix::Ok(Transport().Exchange(orvix::selector::kAp1302Window, window))) return orvix::Status::kFailed;
  value = static_cast<uint16_t>(window[3] << 8 | window[4]);
  return orvix::Status::kOk;
}

orvix::Status OciRegisterPort::AP1302Write(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 5> window = {kWindowWrite, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Transport().Set(orvix::selector::kAp1302Window, window);
}
