// The boot-loader devices on the USB bus of one world, shared with its cameras, which put them
// there when they restart into program mode; and the count of the cameras' comings and goings.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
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

  // A camera left or joined the bus; its caller holds the camera's lock over the change, so a
  // host that reads the count and then asks the cameras sees at least that change.
  void CameraMoved() { cameraMoves_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t CameraMoves() const { return cameraMoves_.load(std::memory_order_acquire); }
  // Cameras off the bus until a re-enumeration falls due, which someone has to notice.
  void ArrivalPending(bool pending) { arrivalsPending_.fetch_add(pending ? 1 : -1, std::memory_order_acq_rel); }
  bool ArrivalsPending() const { return arrivalsPending_.load(std::memory_order_acquire) > 0; }

 private:
  std::atomic<uint64_t> cameraMoves_{0};
  std::atomic<int> arrivalsPending_{0};
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<UsbBootDevice>> devices_;
};

}  // namespace camemu
