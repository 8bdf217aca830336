// The micro-controller family's port: the micro-controller relays the AP1302's registers as
// 32-bit I2C register addresses of its own.
#pragma once

#include "camera/bridge_register_port.h"

class OcsRegisterPort : public BridgeRegisterPort {
 public:
  OcsRegisterPort(ExtensionUnitTransport& transport, orvix::HeaderLocation header, std::string displayName,
                  uint8_t mcuAddress)
      : BridgeRegisterPort(transport, header, std::move(displayName)), mcuAddress_(mcuAddress) {}

  // Reads of the micro-controller's application registers, and of the AP1302 it relays, fail
  // when its boot-strap loader answered them instead.
  orvix::Status I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) override;
  orvix::Status AP1302Read(uint16_t reg, uint16_t& value) override;
  orvix::Status AP1302Write(uint16_t reg, uint16_t value) override;

 private:
  bool LoaderAnswered(uint32_t reg, std::span<const uint8_t> answer);

  const uint8_t mcuAddress_;
};
