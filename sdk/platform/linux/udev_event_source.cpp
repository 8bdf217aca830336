// Camera events from udev: a capture node of the video4linux subsystem added or removed.
#include <libudev.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/logger.h"
#include "platform/linux/device_monitor_linux.h"

namespace {

// Present while udevd runs; without it the monitor would never hear anything.
constexpr const char* kUdevControl = "/run/udev/control";

std::string Property(udev_device* device, const char* key) {
  const char* value = udev_device_get_property_value(device, key);
  return value ? value : "";
}

class UdevEventSource : public DeviceEventSource {
 public:
  UdevEventSource(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevEventSource() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  int Fd() const override { return udev_monitor_get_fd(monitor_); }

  void Drain(std::vector<DeviceEvent>& events) override {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      Translate(device, events);
      udev_device_unref(device);
    }
  }

 private:
  static void Translate(udev_device* device, std::vector<DeviceEvent>& events) {
    const char* action = udev_device_get_action(device);
    const char* node = udev_device_get_devnode(device);
    if (!action || !node) return;
    const bool added = std::strcmp(action, "add") == 0;
    if (!added && std::strcmp(action, "remove") != 0) return;
    // Only capture nodes are cameras: a UVC camera's metadata node is not.
    if (Property(device, "ID_V4L_CAPABILITIES").find(":capture:") == std::string::npos) return;
    std::string name = Property(device, "ID_V4L_PRODUCT");
    if (name.empty()) {
      const char* attribute = udev_device_get_sysattr_value(device, "name");
      name = attribute ? attribute : "";
    }
    events.push_back({added ? OX_DEVICE_ARRIVAL : OX_DEVICE_REMOVAL, name, node});
  }

  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<DeviceEventSource> OpenUdevEventSource() {
  if (access(kUdevControl, F_OK) != 0) return nullptr;
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    OX_ERROR("Cannot start the udev monitor");
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevEventSource>(context, monitor);
}
