// The register port of a camera behind the FX3 bridge: everything goes through the camera's
// extension-unit transport. The families differ only in how the AP1302's registers are reached.
#pragma once

#include <string>

#include "camera/extension_unit_transport.h"
#include "protocol/register_port.h"

class BridgeRegisterPort : public orvix::RegisterPort {
 public:
  BridgeRegisterPort(ExtensionUnitTransport& transport, orvix::HeaderLocation header, std::string displayName)
      : transport_(transport), header_(header), displayName_(std::move(displayName)) {}

  orvix::Transaction BeginTransaction() override { return transport_.BeginTransaction(); }
  orvix::Status I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) override {
    return transport_.I2CRead(device, regWidth, reg, data);
  }
  orvix::Status I2CWrite(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<const uint8_t> data) override {
    return transport_.I2CWrite(device, regWidth, reg, data);
  }
  orvix::Status SetExtensionUnit(uint8_t selector, std::span<uint8_t> data) override {
    return transport_.Set(selector, data);
  }
  orvix::Status GetExtensionUnit(uint8_t selector, std::span<uint8_t> data) override {
    return transport_.Get(selector, data);
  }
  orvix::Status BridgeFirmwareVersion(std::array<uint8_t, 4>& bytes) override {
    return transport_.FirmwareVersion(bytes);
  }
  orvix::HeaderLocation Header() const override { return header_; }
  const std::string& DisplayName() const override { return displayName_; }

 protected:
  ExtensionUnitTransport& Transport() { return transport_; }

 private:
  ExtensionUnitTransport& transport_;  // owned by the camera that owns this port
  const orvix::HeaderLocation header_;
  const std::string displayName_;
};
