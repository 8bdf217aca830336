// The family camera a legacy OrvixCam drives: the current API's camera class, seen as its
// register port so that the legacy control objects share its extension-unit transport.
#pragma once

#include <mutex>
#include <span>
#include <string>

#include "camera/ox_oci_camera.h"
#include "camera/ox_ocs_camera.h"
#include "protocol/register_port.h"

template <class Family>
class LegacyCamera final : public Family, public orvix::RegisterPort {
 public:
  explicit LegacyCamera(CameraDeviceInfo info) : Family(std::move(info)) {}

  orvix::Transaction BeginTransaction() override { return orvix::Transaction(transaction_); }
  orvix::Status AP1302Read(uint16_t reg, uint16_t& value) override {
    return orvix::StatusOf(Family::AP1302I2CRead(reg, value) == 0);
  }
  orvix::Status AP1302Write(uint16_t reg, uint16_t value) override {
    return orvix::StatusOf(Family::AP1302I2CWrite(reg, value) == 0);
  }
  orvix::Status I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) override {
    if (data.size() > UINT16_MAX) return orvix::Status::kFailed;
    const auto length = static_cast<uint16_t>(data.size());
    return orvix::StatusOf(Family::GenericI2CRead(device, regWidth, reg, length, data.data()) == 0);
  }
  orvix::Status I2CWrite(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<const uint8_t> data) override {
    if (data.size() > UINT8_MAX) return orvix::Status::kFailed;
    const auto length = static_cast<uint16_t>(data.size());
    return orvix::StatusOf(Family::GenericI2CWrite(device, regWidth, reg, length, data.data()) == 0);
  }
  orvix::Status SetExtensionUnit(uint8_t selector, std::span<uint8_t> data) override {
    return orvix::StatusOf(Family::SetExtensionUnit(selector, data.data(), static_cast<uint16_t>(data.size())));
  }
  orvix::Status GetExtensionUnit(uint8_t selector, std::span<uint8_t> data) override {
    return orvix::StatusOf(Family::GetExtensionUnit(selector, data.data(), static_cast<uint16_t>(data.size())));
  }
  orvix::Status BridgeFirmwareVersion(std::array<uint8_t, 4>& bytes) override {
    return GetExtensionUnit(orvix::selector::kFirmwareVersion, bytes);
  }
  orvix::HeaderLocation Header() const override { return {Family::HeaderDeviceAddress(), Family::HeaderRegister()}; }
  const std::string& DisplayName() const override { return Family::Info().displayName; }

 private:
  std::recursive_mutex transaction_;
};
