// The native Windows backend: Media Foundation devices, SetupAPI and hub topology for the USB
// facts, WinUSB for the FX3 boot devices.
#include "platform/backend_factory.h"
#include "platform/win/device_monitor_win.h"
#include "platform/win/ox_fx3_firmware_upgrade_winusb.h"
#include "platform/win/platform_camera_list_win.h"
#include "platform/win/usb_view.h"

namespace {

class BackendWin : public Backend {
 public:
  std::unique_ptr<PlatformCameraList> CreateCameraList() override {
    return std::make_unique<PlatformCameraListWin>();
  }
  int UsbSpeed(const CameraDeviceInfo& info) override {
    USBView view;
    // The device's driver key tells its port from those of other cameras of its model.
    view.GetUSBDeviceSerialNumber(info.vendorId, info.productId, info.path);
    view.EnumerateHostControllers(info.vendorId, info.productId, view.DriverKey());
    return view.Speed() >= 0 && view.Speed() <= 3 ? view.Speed() : kUnknownUsbSpeed;
  }
  std::unique_ptr<OxFX3FirmwareUpgrade> CreateFX3FirmwareUpgrade() override {
    return std::make_unique<OxFX3FirmwareUpgradeWinUsb>();
  }
  std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) override {
    return DeviceMonitorWin::Start(std::move(sink));
  }
};

}  // namespace

std::unique_ptr<Backend> CreateNativeBackend() { return std::make_unique<BackendWin>(); }
