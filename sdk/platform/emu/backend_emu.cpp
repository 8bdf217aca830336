// The emulator backend: cameras from the emulator's device models instead of the OS's.
#include <memory>

#include "camemu/world.h"
#include "camera/ox_camera_manager.h"
#include "common/logger.h"
#include "platform/backend_factory.h"
#include "platform/emu/device_monitor_emu.h"
#include "platform/emu/emu_device_path.h"
#include "platform/emu/ox_fx3_firmware_upgrade_emu.h"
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
    return std::make_unique<UVCCameraStreamerEmu>(info, camera_);
  }

 private:
  std::shared_ptr<camemu::Camera> camera_;
};

class PlatformCameraListEmu : public PlatformCameraList {
 public:
  explicit PlatformCameraListEmu(orvix::ConfigMap config) : config_(std::move(config)) {}

  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    present_.clear();
    for (const auto& camera : CamerasOf(LoadWorld())) {
      if (!camera->Present()) continue;
      const auto& id = camera->Identity();
      CameraDeviceInfo info;
      info.index = static_cast<int>(present_.size());
      info.interfaceType = USB;
      info.name = id.friendlyName;
      info.displayName = id.friendlyName;
      info.path = EmuDevicePath(present_.size());
      info.hardwareId = fmt::format("vid_{:04x}&pid_{:04x}", id.vendorId, id.productId);
      info.vendorId = id.vendorId;
      info.productId = id.productId;
      info.serialNumber = id.serialNumber;
      info.productType = ProductTypeOf(info.displayName, config_);
      out.push_back(std::move(info));
      present_.push_back(camera);
    }
    return 0;
  }

  std::shared_ptr<PlatformDevice> GetActivate(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= present_.size()) return nullptr;
    return std::make_shared<PlatformDeviceEmu>(present_[static_cast<size_t>(index)]);
  }

 private:
  orvix::ConfigMap config_;
  std::vector<std::shared_ptr<camemu::Camera>> present_;
};

class BackendEmu : public Backend {
 public:
  std::unique_ptr<OxFX3FirmwareUpgrade> CreateFX3FirmwareUpgrade() override {
    return std::make_unique<OxFX3FirmwareUpgradeEmu>();
  }
  std::unique_ptr<PlatformCameraList> CreateCameraList(const orvix::ConfigMap& config) override {
    return std::make_unique<PlatformCameraListEmu>(config);
  }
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

std::unique_ptr<Backend> CreateEmulatorBackend() { return std::make_unique<BackendEmu>(); }
