// The USB devices an FX3 firmware download talks to: the FX3's ROM boot loader and Cypress's
// flash programmer. Only vendor control transfers on endpoint 0 are needed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class Fx3BootDevice {
 public:
  virtual ~Fx3BootDevice() = default;
  virtual uint16_t VendorId() const = 0;
  virtual uint16_t ProductId() const = 0;
  virtual std::string FriendlyName() const = 0;
  // One control transfer of `data.size()` bytes, direction from bit 7 of `requestType`; true
  // when all of them moved.
  virtual bool ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               std::span<uint8_t> data) = 0;
};

// A snapshot of the candidate devices, taken when the bus object is created.
class Fx3BootBus {
 public:
  virtual ~Fx3BootBus() = default;
  virtual int DeviceCount() const = 0;
  // The device at `index`, opened; null when it cannot be opened.
  virtual std::unique_ptr<Fx3BootDevice> Open(int index) = 0;
};
