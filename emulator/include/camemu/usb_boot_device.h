// A bare USB device that is driven with control transfers only: the FX3 boot loader and the
// FX3 flash programmer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "camemu/status.h"

namespace camemu {

struct ControlSetup {
  uint8_t bmRequestType = 0;  // bit 7 set: device to host
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
};

class UsbBootDevice {
 public:
  virtual ~UsbBootDevice() = default;
  virtual uint16_t VendorId() const = 0;
  virtual uint16_t ProductId() const = 0;
  virtual std::string ProductName() const = 0;  // its product string descriptor
  virtual bool Present() const = 0;
  // `data` has wLength bytes; `transferred` receives the bytes actually moved.
  virtual Status ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data,
                                 size_t& transferred) = 0;
};

}  // namespace camemu
