// The boot-loader devices on the USB bus of one world, shared with its cameras, which put them
// there when they restart into program mode.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "camemu/usb_boot_device.h"

namespace camemu {

class UsbBus {
 public:
  void Attach(std::shared_ptr<UsbBootDevice> device) {
    std::lock_guard lock(mutex_);
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
      devices_.push_back(std::move(device));
    }
  }
  void Detach(const UsbBootDevice* device) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [device](const auto& d) { return d.get() == device; });
  }
  std::vector<std::shared_ptr<UsbBootDevice>> Present() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<UsbBootDevice>> present;
    for (const auto& d : devices_) {
      if (d->Present()) present.push_back(d);
    }
    return present;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<UsbBootDevice>> devices_;
};

}  // namespace camemu
