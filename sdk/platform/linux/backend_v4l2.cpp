// The native Linux backend: cameras are the V4L2 capture nodes of the UVC driver.
#include "platform/linux/backend_v4l2.h"

#include "platform/backend_factory.h"
#include "platform/linux/device_monitor_linux.h"
#include "platform/linux/ox_fx3_firmware_upgrade_libusb.h"
#include "platform/linux/platform_camera_list_v4l2.h"
#include "platform/linux/sysfs_usb_device.h"

namespace fs = std::filesystem;

namespace {

class BackendV4L2 : public Backend {
 public:
  BackendV4L2(fs::path sysfsRoot, fs::path devRoot, std::shared_ptr<VideoDeviceIo> io)
      : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)), io_(std::move(io)) {}

  std::unique_ptr<OxFX3FirmwareUpgrade> CreateFX3FirmwareUpgrade() override {
    return std::make_unique<OxFX3FirmwareUpgradeLibusb>();
  }
  std::unique_ptr<PlatformCameraList> CreateCameraList() override {
    return std::make_unique<PlatformCameraListV4L2>(sysfsRoot_, devRoot_, io_);
  }

  // udev when it runs and watches the real device folder, else the folder itself.
  std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) override {
    auto source = devRoot_ == fs::path(kDefaultDevRoot) ? OpenUdevEventSource() : nullptr;
    if (!source) source = OpenInotifyEventSource(devRoot_, sysfsRoot_);
    if (!source) return nullptr;
    return std::make_unique<DeviceMonitorLinux>(std::move(source), std::move(sink));
  }

  // The speed of the USB device behind the record's node, as long as that node still belongs to
  // a device with the record's IDs.
  int UsbSpeed(const CameraDeviceInfo& info) override {
    const auto node = NodeDirectoryOf(info.path, sysfsRoot_, devRoot_);
    const auto usb = node ? sysfs::UsbDeviceOf(*node, sysfsRoot_) : std::nullopt;
    if (!usb) return kUnknownUsbSpeed;
    if (usb->vendorId != info.vendorId || usb->productId != info.productId) return kUnknownUsbSpeed;
    return sysfs::UsbSpeedOf(sysfs::ReadAttribute(usb->directory / "speed"));
  }

 private:
  fs::path sysfsRoot_;
  fs::path devRoot_;
  std::shared_ptr<VideoDeviceIo> io_;
};

}  // namespace

std::unique_ptr<Backend> CreateV4L2Backend(fs::path sysfsRoot, fs::path devRoot, std::shared_ptr<VideoDeviceIo> io) {
  return std::make_unique<BackendV4L2>(std::move(sysfsRoot), std::move(devRoot), std::move(io));
}

std::unique_ptr<Backend> CreateNativeBackend() {
  return CreateV4L2Backend(kDefaultSysfsRoot, kDefaultDevRoot, SystemVideoDeviceIo());
}
