/*
 * Presents the emulator's USB boot devices through the Fx3BootBus interface. The device list is a
 * snapshot taken when the bus is created. Open re-checks that a device is still present and wraps
 * it, so control transfers go to the emulated device. If the emulator cannot be reached, creation
 * logs the reason and returns null, which callers must handle.
 */
#include "platform/emu/fx3_boot_bus_emu.h"

#include <exception>
#include <vector>

#include "camemu/usb_boot_device.h"
#include "camemu/world.h"
#include "common/logger.h"

namespace {

class Fx3BootDeviceEmu : public Fx3BootDevice {
 public:
  explicit Fx3BootDeviceEmu(std::shared_ptr<camemu::UsbBootDevice> device) : device_(std::move(device)) {}
  uint16_t VendorId() const override { return device_->VendorId(); }
  uint16_t ProductId() const override { return device_->ProductId(); }
  std::string FriendlyName() const override { return device_->ProductName(); }
  bool ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                       std::span<uint8_t> data) override {
    size_t moved = 0;
    const auto status = device_->ControlTransfer({requestType, request, value, index}, data, moved);
    // Succeeds only when the status is Ok and every requested byte moved, so a short transfer
    // counts as a failure.
    return status == camemu::Status::Ok && moved == data.size();
  }

 private:
  std::shared_ptr<camemu::UsbBootDevice> device_;
};

class Fx3BootBusEmu : public Fx3BootBus {
 public:
  explicit Fx3BootBusEmu(std::vector<std::shared_ptr<camemu::UsbBootDevice>> devices) : devices_(std::move(devices)) {}
  // Counts the whole snapshot, including devices that have gone since.
  int DeviceCount() const override { return static_cast<int>(devices_.size()); }
  std::unique_ptr<Fx3BootDevice> Open(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return nullptr;
    auto& device = devices_[static_cast<size_t>(index)];
    // Presence is checked only at open; once a device is wrapped, it is not checked again.
    if (!device->Present()) return nullptr;  // gone since the snapshot
    return std::make_unique<Fx3BootDeviceEmu>(device);
  }

 private:
  std::vector<std::shared_ptr<camemu::UsbBootDevice>> devices_;
};

}  // namespace

std::unique_ptr<Fx3BootBus> CreateFx3BootBusEmu() {
  try {
    const auto world = camemu::World::Current();
    // A null world gives a bus with no devices rather than a null bus.
    return std::make_unique<Fx3BootBusEmu>(world ? world->BootDevices() : std::vector<std::shared_ptr<camemu::UsbBootDevice>>{});
  } catch (const std::exception& e) {
    OX_ERROR("Camera emulation not available: {}", e.what());
    return nullptr;
  }
}
