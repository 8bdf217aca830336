// The emulator backend: cameras from the emulator's device models instead of the OS's.
#include <memory>

#include "camemu/world.h"
#include "common/logger.h"
#include "platform/device_record.h"
#include "platform/emu/device_monitor_emu.h"
#include "platform/emu/emu_device_path.h"
#include "platform/emu/fx3_boot_bus_emu.h"
#include "platform/emu/module_host.h"
#include "platform/emu/uvc_camera_streamer_emu.h"

namespace {


std::shared_ptr<camemu::World> LoadWorld() {
  try {
    return camemu::World::Current();
  } catch (const std::exception& e) {
    OX_ERROR("Camera emulation not available: {}", e.what());
    return nullptr;
  }
}

std::vector<std::shared_ptr<camemu::Camera>> CamerasOf(const std::shared_ptr<camemu::World>& world) {
  return world ? world->Cameras() : std::vector<std::shared_ptr<camemu::Camera>>{};
}

class PlatformDeviceEmu : public PlatformDevice {
 public:
  explicit PlatformDeviceEmu(std::shared_ptr<camemu::Camera> camera) : camera_(std::move(camera)) {}
  std::unique_ptr<CameraStreamer> CreateStreamer(const CameraDeviceInfo& info) override {
    return UVCCameraStreamer::Create<UVCCameraStreamerEmu>(info, camera_);
  }

 private:
  std::shared_ptr<camemu::Camera> camera_;
};

// Records as the devices describe themselves; the library classifies them by product.
class PlatformCameraListEmu : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    present_.clear();
    for (const auto& camera : CamerasOf(LoadWorld())) {
      if (!camera->Present()) continue;
      const auto& id = camera->Identity();
      const DeviceIdentity identity{id.friendlyName, EmuDevicePath(present_.size()), id.vendorId, id.productId,
                                    id.serialNumber};
      out.push_back(MakeDeviceRecord(static_cast<int>(present_.size()), identity));
      present_.push_back(camera);
    }
    return 0;
  }

  std::shared_ptr<PlatformDevice> GetActivate(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= present_.size()) return nullptr;
    return std::make_shared<PlatformDeviceEmu>(present_[static_cast<size_t>(index)]);
  }

 private:
  std::vector<std::shared_ptr<camemu::Camera>> present_;
};

class BackendEmu : public EmulatorBackend {
 public:
  std::unique_ptr<PlatformCameraList> CreateCameraList() override {
    return std::make_unique<PlatformCameraListEmu>();
  }
  std::unique_ptr<Fx3BootBus> CreateBootBus() override { return CreateFx3BootBusEmu(); }
  std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) override {
    return std::make_unique<DeviceMonitorEmu>(std::move(sink));
  }

  // Like a walk of the USB tree: the last present device with the record's IDs gives the speed.
  int UsbSpeed(const CameraDeviceInfo& info) override {
    int speed = kUnknownUsbSpeed;
    for (const auto& camera : CamerasOf(LoadWorld())) {
      const auto& id = camera->Identity();
      if (camera->Present() && id.vendorId == info.vendorId && id.productId == info.productId) speed = id.speed;
    }
    return speed;
  }
};

}  // namespace

ORVIXSDK_MODULE_ENTRY EmulatorBackend* OrvixCamemuCreateBackend(
    const EmulatorModuleHost& host) {
  if (!AcceptHost(host)) return nullptr;
  return new BackendEmu();
}
