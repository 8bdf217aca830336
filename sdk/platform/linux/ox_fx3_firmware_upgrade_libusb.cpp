#include "platform/linux/ox_fx3_firmware_upgrade_libusb.h"

#include <libusb.h>

#include <fmt/format.h>

#include <vector>

#include "common/logger.h"

namespace {

constexpr uint16_t kCypressVendorId = 0x04B4;
constexpr unsigned kTimeoutMs = 5000;

struct ContextDeleter {
  void operator()(libusb_context* context) const { libusb_exit(context); }
};
using Context = std::shared_ptr<libusb_context>;

class Fx3BootDeviceLibusb : public Fx3BootDevice {
 public:
  Fx3BootDeviceLibusb(Context context, libusb_device_handle* handle, const libusb_device_descriptor& descriptor)
      : context_(std::move(context)), handle_(handle), descriptor_(descriptor) {}
  ~Fx3BootDeviceLibusb() override { libusb_close(handle_); }
  Fx3BootDeviceLibusb(const Fx3BootDeviceLibusb&) = delete;
  Fx3BootDeviceLibusb& operator=(const Fx3BootDeviceLibusb&) = delete;

  uint16_t VendorId() const override { return descriptor_.idVendor; }
  uint16_t ProductId() const override { return descriptor_.idProduct; }
  std::string FriendlyName() const override {
    unsigned char text[256] = {};
    if (descriptor_.iProduct != 0 &&
        libusb_get_string_descriptor_ascii(handle_, descriptor_.iProduct, text, sizeof text) > 0) {
      return reinterpret_cast<const char*>(text);
    }
    return fmt::format("USB device {:04x}:{:04x}", descriptor_.idVendor, descriptor_.idProduct);
  }
  bool ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                       std::span<uint8_t> data) override {
    if (data.size() > 0xFFFF) return false;
    const int moved = libusb_control_transfer(handle_, requestType, request, value, index, data.data(),
                                              static_cast<uint16_t>(data.size()), kTimeoutMs);
    if (moved < 0) OX_DEBUG("control request 0x{:02x}: {}", request, libusb_error_name(moved));
    return moved >= 0 && static_cast<size_t>(moved) == data.size();
  }

 private:
  Context context_;  // outlives the handle
  libusb_device_handle* handle_;
  libusb_device_descriptor descriptor_;
};

// Cypress devices only: those are what the Cypress driver would list.
class Fx3BootBusLibusb : public Fx3BootBus {
 public:
  explicit Fx3BootBusLibusb(Context context) : context_(std::move(context)) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_.get(), &list);
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(list[i], &descriptor) == 0 && descriptor.idVendor == kCypressVendorId) {
        devices_.push_back(libusb_ref_device(list[i]));
      }
    }
    if (count >= 0) libusb_free_device_list(list, 1);
  }
  ~Fx3BootBusLibusb() override {
    for (libusb_device* device : devices_) libusb_unref_device(device);
  }
  Fx3BootBusLibusb(const Fx3BootBusLibusb&) = delete;
  Fx3BootBusLibusb& operator=(const Fx3BootBusLibusb&) = delete;

  int DeviceCount() const override { return static_cast<int>(devices_.size()); }
  std::unique_ptr<Fx3BootDevice> Open(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return nullptr;
    libusb_device* device = devices_[static_cast<size_t>(index)];
    libusb_device_descriptor descriptor{};
    libusb_device_handle* handle = nullptr;
    if (libusb_get_device_descriptor(device, &descriptor) != 0) return nullptr;
    if (const int status = libusb_open(device, &handle); status != 0) {
      OX_ERROR("Failed to open device");
      OX_DEBUG("libusb_open: {}", libusb_error_name(status));
      return nullptr;
    }
    return std::make_unique<Fx3BootDeviceLibusb>(context_, handle, descriptor);
  }

 private:
  Context context_;
  std::vector<libusb_device*> devices_;
};

}  // namespace

std::unique_ptr<Fx3BootBus> OxFX3FirmwareUpgradeLibusb::CreateBootBus() {
  libusb_context* context = nullptr;
  if (const int status = libusb_init(&context); status != 0) {
    OX_ERROR("Failed to create handle");
    OX_DEBUG("libusb_init: {}", libusb_error_name(status));
    return nullptr;
  }
  return std::make_unique<Fx3BootBusLibusb>(Context(context, ContextDeleter{}));
}
