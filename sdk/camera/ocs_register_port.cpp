#include "camera/ocs_register_port.h"

#include <algorithm>

#include "common/logger.h"
#include "firmware/bsl_packet.h"

namespace {

constexpr uint32_t kRelayedWindowBase = 0xF0000000;
constexpr uint8_t kRelayedWidth = 4;
constexpr uint8_t kBusFill = 0xFF;

// What the loader makes of a read that is not one of its packets.
bool LoaderShaped(std::span<const uint8_t> answer) {
  return !answer.empty() && answer[0] == orvix::bsl::kHeaderNack &&
         std::all_of(answer.begin() + 1, answer.end(), [](uint8_t byte) { return byte == kBusFill; });
}

}  // namespace

// An application register could hold those bytes too: only a loader that answers its probe makes
// them its answer. The application does not answer the probe, which therefore goes unlogged.
bool OcsRegisterPort::LoaderAnswered(uint32_t reg, std::span<const uint8_t> answer) {
  if (!LoaderShaped(answer)) return false;
  auto probe = Transport().I2CPayload(static_cast<uint8_t>(mcuAddress_ * 2 + 1), 1, orvix::bsl::kProbeRegister, 1);
  // The answer byte follows the address byte, the width, the one-byte register and the length.
  if (!orvix::Ok(Transport().TransferI2C(probe, true)) || probe[5] != orvix::bsl::kHeaderNack) return false;
  OX_ERROR("Register 0x{:04x} was answered by the micro-controller's boot loader: its application is not running", reg);
  return true;
}

orvix::Status OcsRegisterPort::I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) {
  if (!orvix::Ok(BridgeRegisterPort::I2CRead(device, regWidth, reg, data))) return orvix::Status::kFailed;
  // The loader's own answers are read at its packet header, its probe with a one-byte address.
  const bool applicationRead =
      device == mcuAddress_ && regWidth == kWordAddress && reg >> 8 != orvix::bsl::kPacketHeader;
  return applicationRead && LoaderAnswered(reg, data) ? orvix::Status::kFailed : orvix::Status::kOk;
}

orvix::Status OcsRegisterPort::AP1302Read(uint16_t reg, uint16_t& value) {
  auto payload = Transport().I2CPayload(static_cast<uint8_t>(mcuAddress_ * 2 + 1), kRelayedWidth,
                                        kRelayedWindowBase + reg, 2);
  if (!orvix::Ok(Transport().TransferI2C(payload, true))) return orvix::Status::kFailed;
  // The data follows the register address, whose width the device echoes.
  const size_t at = 4 + size_t{payload[1]};
  if (at + 2 > payload.size()) return orvix::Status::kFailed;
  if (LoaderAnswered(reg, std::span(payload).subspan(at, 2))) return orvix::Status::kFailed;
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
