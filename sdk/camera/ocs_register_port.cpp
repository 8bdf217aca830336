#include "camera/ocs_register_port.h"

namespace {

constexpr uint32_t kRelayedWindowBase = 0xF0000000;
constexpr uint8_t kRelayedWidth = 4;

}  // namespace

orvix::Status OcsRegisterPort::AP1302Read(uint16_t reg, uint16_t& value) {
  auto payload = Transport().I2CPayload(static_cast<uint8_t>(mcuAddress_ * 2 + 1), kRelayedWidth,
                                        kRelayedWindowBase + reg, 2);
  if (!orvix::Ok(Transport().TransferI2C(payload, true))) return orvix::Status::kFailed;
  // The data follows the register address, whose width the device echoes.
  const size_t at = 4 + size_t{payload[1]};
  if (at + 2 > payload.size()) return orvix::Status::kFailed;
  value = static_cast<uint16_t>(payload[at] << 8 | payload[at + 1]);
  return orvix::Status::kOk;
}

orvix::Status OcsRegisterPort::AP1302Write(uint16_t reg, uint16_t value) {
  auto payload = Transport().I2CPayload(static_cast<uint8_t>(mcuAddress_ * 2), kRelayedWidth,
                                        kRelayedWindowBase + reg, 2);
  payload[4 + kRelayedWidth] = static_cast<uint8_t>(value >> 8);
  payload[5 + kRelayedWidth] = static_cast<uint8_t>(value);
  return Transport().TransferI2C(payload, false);
}
