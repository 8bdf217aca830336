// A USB device as the USB/IP server sees it: control transfers on endpoint 0 and, for devices
// that have them, IN endpoints (a camera's bulk video and interrupt status). The emulated cameras and the FX3 boot devices are both.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "camemu/status.h"

namespace camemu::usb {

// bmRequestType fields (USB 3.2 table 9-2).
inline constexpr uint8_t kRequestTypeMask = 0x60;
inline constexpr uint8_t kTypeStandard = 0x00;
inline constexpr uint8_t kTypeClass = 0x20;
inline constexpr uint8_t kTypeVendor = 0x40;
inline constexpr uint8_t kRecipientMask = 0x1F;
inline constexpr uint8_t kRecipientInterface = 0x01;
inline constexpr uint8_t kRecipientEndpoint = 0x02;

struct SetupPacket {
  uint8_t requestType = 0;  // bit 7 set: device to host
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;

  static SetupPacket Parse(std::span<const uint8_t, 8> bytes);
  bool In() const { return requestType & 0x80; }
};

enum class TransferStatus {
  Ok,
  Stall,    // the device refuses the request
  Pending,  // nothing to send yet: the host's transfer stays queued
  Gone,     // the device left the bus
};

struct TransferResult {
  TransferStatus status = TransferStatus::Ok;
  size_t length = 0;  // bytes moved
};

inline constexpr TransferResult kStall{TransferStatus::Stall, 0};

// A device model's answer as the transfer's outcome: Ok moves `length` bytes, Gone leaves the
// bus, anything else stalls.
TransferResult FromStatus(Status status, size_t length);

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;

  // False once the device left the bus; its connection then ends.
  virtual bool Present() const = 0;
  // One control transfer on endpoint 0. `data` holds the host's bytes (OUT) or receives the
  // answer (IN); over USB/IP it is exactly wLength long.
  virtual TransferResult Control(const SetupPacket& setup, std::span<uint8_t> data) = 0;
  // The answer to the last control transfer went out: what the device does only once a request
  // is acknowledged (restarting off the bus) happens now.
  virtual void ControlAnswered() {}
  // True when endpoint number `endpoint` (1..15) is a bulk or interrupt IN endpoint of the device.
  virtual bool HasIn(uint32_t endpoint) const = 0;
  // One IN transfer on that endpoint, or Pending when nothing came within `wait`. Called from one
  // thread at a time per endpoint.
  virtual TransferResult In(uint32_t endpoint, std::span<uint8_t> buffer,
                            std::chrono::milliseconds wait) = 0;
};

}  // namespace camemu::usb
