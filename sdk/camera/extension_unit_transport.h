// The one way a camera's requests reach its bridge's extension unit: single SET_CUR/GET_CUR
// requests, request/answer pairs, the generic I2C payload and its size rule, and the camera's
// transaction lock, which every request takes and a multi-transfer operation holds throughout.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "common/status.h"
#include "platform/camera_control.h"
#include "protocol/register_port.h"

class ExtensionUnitTransport {
 public:
  // The camera's control backend now, kept alive for one request; null while the camera is not open.
  using ControlSource = std::function<std::shared_ptr<CameraControl>()>;

  explicit ExtensionUnitTransport(ControlSource control) : control_(std::move(control)) {}
  ExtensionUnitTransport(const ExtensionUnitTransport&) = delete;
  ExtensionUnitTransport& operator=(const ExtensionUnitTransport&) = delete;

  [[nodiscard]] orvix::Transaction BeginTransaction() { return orvix::Transaction(transaction_); }

  orvix::Status Set(uint8_t selector, std::span<uint8_t> data);
  orvix::Status Get(uint8_t selector, std::span<uint8_t> data);
  // SET_CUR of a request, then GET_CUR of its answer into the same buffer.
  orvix::Status Exchange(uint8_t selector, std::span<uint8_t> data);

  // The bridge firmware version; every successful read decides the generic I2C payload size.
  // Logs a failure.
  orvix::Status FirmwareVersion(std::array<uint8_t, 4>& bytes);

  // A zero-filled generic I2C payload of the current length: address byte, register width,
  // register (most significant byte first), data length. The data starts at 4 + regLen.
  std::vector<uint8_t> I2CPayload(uint8_t addressByte, uint8_t regLen, uint32_t regAddr, uint16_t dataLen) const;
  // SET_CUR of the payload, then for a read GET_CUR into it.
  orvix::Status TransferI2C(std::vector<uint8_t>& payload, bool read);

  // Generic I2C transfers to the 7-bit address `device`, register width 1 or 2. A transfer that
  // does not fit one payload fails without a request; a failed request is logged.
  orvix::Status I2CRead(uint8_t device, uint8_t regLen, uint16_t regAddr, std::span<uint8_t> data);
  orvix::Status I2CWrite(uint8_t device, uint8_t regLen, uint16_t regAddr, std::span<const uint8_t> data);

 private:
  ControlSource control_;
  std::recursive_mutex transaction_;
  // 256-byte generic I2C payloads from bridge firmware 23.12 on, 512 before. Current firmware
  // until the camera was asked.
  std::atomic<bool> shortPayload_{true};
};
