/*
 * Carries a camera's requests to its bridge's extension unit: single SET_CUR and GET_CUR requests,
 * a set-then-get exchange, and generic I2C reads and writes built on them. Each request takes the
 * transaction lock and asks the control source for the backend anew, so a camera that is not open
 * fails without a request. A successful firmware version read decides the payload length, 256 or
 * 512 bytes, that I2CPayload allocates and the I2C size checks compare against. An I2C transfer
 * checks its addresses and length, builds the payload, checks the fit, and only then sends it.
 */
#include "camera/extension_unit_transport.h"

#include <cstring>

#include "common/logger.h"
#include "common/narrow.h"

namespace {

using orvix::Status;

// The payload lengths for bridge firmware from 23.12 on and before it.
constexpr uint16_t kShortPayload = 256;
constexpr uint16_t kLongPayload = 512;
// The address byte, the width byte and the two length bytes leave the rest of a payload for the
// register address and the data.
constexpr size_t kPayloadOverhead = 4;
// A write payload carries an 8-bit length.
constexpr size_t kMaxWriteLength = 0xFF;


// The register address is carried in one or two bytes; any other width is refused.
bool ValidRegisterWidth(uint8_t regLen) { return regLen == 1 || regLen == 2; }

// A 7-bit device address and a register address that its width holds: the payload carries the
// address shifted left by one and the register in regLen bytes, so anything wider would reach
// another device or register.
bool ValidI2CAddress(uint8_t device, uint8_t regLen, uint16_t regAddr) {
  constexpr unsigned kDeviceAddressBits = 7;
  if (!orvix::FitsBits(device, kDeviceAddressBits)) {
    orvix::logging::Log(spdlog::level::err, "UVC: I2C device address 0x{:02X} is not a 7-bit address", device);
    return false;
  }
  // The width is checked first, so the bit count is 8 or 16: register 0x1234 with regLen 1 fails,
  // and with regLen 2 it passes.
  if (!ValidRegisterWidth(regLen) || !orvix::FitsBits(regAddr, 8u * regLen)) {
    orvix::logging::Log(spdlog::level::err, "UVC: I2C register 0x{:04X} does not fit a {}-byte address", regAddr,
                        regLen);
    return false;
  }
  return true;
}

}  // namespace

Status ExtensionUnitTransport::Set(uint8_t selector, std::span<uint8_t> data) {
  // The lock is held across the whole request, so no other request on this camera interleaves with
  // it.
  const auto lock = BeginTransaction();
  // A null backend makes the status a failure and sends nothing.
  const auto control = control_();
  // The span's size is sent as the request's 16-bit length.
  const auto length = static_cast<uint16_t>(data.size());
  return orvix::StatusOf(control &&
                         control->SetExtensionUnit({kExtensionUnitNode, selector, kUvcSetCur, length, data.data()}) == 0);
}

Status ExtensionUnitTransport::Get(uint8_t selector, std::span<uint8_t> data) {
  const auto lock = BeginTransaction();
  const auto control = control_();
  const auto length = static_cast<uint16_t>(data.size());
  return orvix::StatusOf(control &&
                         control->GetExtensionUnit({kExtensionUnitNode, selector, kUvcGetCur, length, data.data()}) == 0);
}

Status ExtensionUnitTransport::Exchange(uint8_t selector, std::span<uint8_t> data) {
  const auto lock = BeginTransaction();
  // The lock is recursive, so Set and Get take it again while Exchange holds it, and no other
  // request can come between the request and its answer.
  if (!orvix::Ok(Set(selector, data))) return Status::kFailed;
  return Get(selector, data);
}

Status ExtensionUnitTransport::FirmwareVersion(std::array<uint8_t, 4>& bytes) {
  // A zero major version byte is treated like a failed read.
  if (!orvix::Ok(Get(orvix::selector::kFirmwareVersion, bytes)) || bytes[0] == 0) {
    orvix::logging::Log(spdlog::level::err, "UVC: Get Firmware Version Fail");
    return Status::kFailed;
  }
  // Short payloads from 23.12 on: a later major version, or 23 with minor 12 or above.
  shortPayload_ = bytes[0] > 23 || (bytes[0] == 23 && bytes[1] > 11);
  return Status::kOk;
}

std::vector<uint8_t> ExtensionUnitTransport::I2CPayload(uint8_t addressByte, uint8_t regLen, uint32_t regAddr,
                                                        uint16_t dataLen) const {
  // The length is read from shortPayload_ when the payload is built, so it follows the last
  // successful version read.
  std::vector<uint8_t> payload(shortPayload_ ? kShortPayload : kLongPayload, 0);
  payload[0] = addressByte;
  payload[1] = regLen;
  // The register goes most significant byte first: regLen 2 and regAddr 0x3A10 give payload[2] =
  // 0x3A and payload[3] = 0x10.
  for (uint8_t i = 0; i < regLen; ++i) payload[2 + i] = static_cast<uint8_t>(regAddr >> (8 * (regLen - 1 - i)));
  // The data length follows the register, high byte first.
  payload[2 + regLen] = static_cast<uint8_t>(dataLen >> 8);
  payload[3 + regLen] = static_cast<uint8_t>(dataLen);
  return payload;
}

Status ExtensionUnitTransport::TransferI2C(std::vector<uint8_t>& payload, bool read) {
  return read ? Exchange(orvix::selector::kGenericI2C, payload) : Set(orvix::selector::kGenericI2C, payload);
}

Status ExtensionUnitTransport::I2CRead(uint8_t device, uint8_t regLen, uint16_t regAddr, std::span<uint8_t> data) {
  // The 16-bit bound keeps the cast below exact.
  if (!data.data() || !ValidI2CAddress(device, regLen, regAddr) || data.size() > UINT16_MAX) return Status::kFailed;
  const auto dataLen = static_cast<uint16_t>(data.size());
  // A read sets the low bit of the address byte: device 0x3C gives 0x79.
  auto payload = I2CPayload(static_cast<uint8_t>(device * 2 + 1), regLen, regAddr, dataLen);
  // With 256-byte payloads and regLen 2, a read can take at most 250 bytes.
  if (kPayloadOverhead + regLen + dataLen > payload.size()) return Status::kFailed;
  if (!orvix::Ok(TransferI2C(payload, true))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Generic I2C Read Fail");
    return Status::kFailed;
  }
  // The answer overwrites the payload, and its data sits at the same offset as in the request.
  std::memcpy(data.data(), payload.data() + kPayloadOverhead + regLen, dataLen);
  return Status::kOk;
}

Status ExtensionUnitTransport::I2CWrite(uint8_t device, uint8_t regLen, uint16_t regAddr,
                                        std::span<const uint8_t> data) {
  // The data length is limited to 255 bytes.
  if (!data.data() || !ValidI2CAddress(device, regLen, regAddr) || data.size() > kMaxWriteLength) return Status::kFailed;
  const auto count = static_cast<uint16_t>(data.size());
  // A write leaves the low bit clear: device 0x3C gives 0x78.
  auto payload = I2CPayload(static_cast<uint8_t>(device * 2), regLen, regAddr, count);
  if (kPayloadOverhead + regLen + count > payload.size()) return Status::kFailed;
  std::memcpy(payload.data() + kPayloadOverhead + regLen, data.data(), count);
  if (!orvix::Ok(TransferI2C(payload, false))) {
    orvix::logging::Log(spdlog::level::err, "UVC: Generic I2C Write Fail");
    return Status::kFailed;
  }
  return Status::kOk;
}
