// An FX3 boot device (the ROM boot loader or the flash programmer) as a USB device: standard
// requests with its own descriptors, and its vendor requests on endpoint 0 handed to the
// emulator's model of it.
#pragma once

#include <memory>
#include <mutex>
#include <span>

#include "camemu/usb/usb_descriptors.h"
#include "camemu/usb/usb_device.h"
#include "camemu/usb_boot_device.h"

namespace camemu::usb {

class BootUsbDevice final : public UsbDevice {
 public:
  explicit BootUsbDevice(std::shared_ptr<UsbBootDevice> device);

  const UsbDescriptors& Descriptors() const { return descriptors_; }
  bool Present() const override { return device_->Present(); }
  TransferResult Control(const SetupPacket& setup, std::span<uint8_t> data) override;
  bool HasIn(uint32_t) const override { return false; }
  TransferResult In(uint32_t, std::span<uint8_t>, std::chrono::milliseconds) override {
    return {TransferStatus::Stall, 0};
  }

 private:
  const std::shared_ptr<UsbBootDevice> device_;
  const UsbDescriptors descriptors_;
  std::mutex mutex_;
  uint8_t configuration_ = 0;  // guarded by mutex_
};

}  // namespace camemu::usb
