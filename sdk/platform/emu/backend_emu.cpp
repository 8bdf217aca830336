// The emulator backend: cameras from the emulator's device models instead of the OS's.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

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

// Which world, and when in its bus's history: two equal marks see the same cameras present.
struct BusMark {
  std::shared_ptr<camemu::World> world;
  uint64_t generation = 0;
  bool operator==(const BusMark&) const = default;
};

BusMark MarkNow() {
  BusMark mark{LoadWorld(), 0};
  if (mark.world) mark.generation = mark.world->BusGeneration();
  return mark;
}

// Records as the devices describe themselves; the library classifies them by product.
class PlatformCameraListEmu : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    present_.clear();
    // Marked before the walk: a camera that moves during it moves the mark past this one.
    mark_ = MarkNow();
    for (const auto& camera : CamerasOf(mark_->world)) {
      if (!camera->Present()) continue;
      const auto& id = camera->Identity();
      const DeviceIdentity identity{id.friendlyName, EmuDevicePath(present_.size()), id.vendorId, id.productId,
                                    id.serialNumber};
      out.push_back(MakeDeviceRecord(static_cast<int>(present_.size()), identity));
      present_.push_back(camera);
    }
    return 0;
  }

  bool StillCurrent() override { return mark_ && *mark_ == MarkNow(); }

  std::shared_ptr<PlatformDevice> GetActivate(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= present_.size()) return nullptr;
    return std::make_shared<PlatformDeviceEmu>(present_[static_cast<size_t>(index)]);
  }

 private:
  std::optional<BusMark> mark_;  // of the last enumeration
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
  // One walk serves every lookup until a camera comes or goes.
  int UsbSpeed(const CameraDeviceInfo& info) override {
    std::lock_guard lock(mutex_);
    if (BusMark mark = MarkNow(); !speedsMark_ || *speedsMark_ != mark) {
      speeds_.clear();
      for (const auto& camera : CamerasOf(mark.world)) {
        const auto& id = camera->Identity();
        if (camera->Present()) speeds_[SpeedKey(id.vendorId, id.productId)] = id.speed;
      }
      speedsMark_ = std::move(mark);
    }
    const auto found = speeds_.find(SpeedKey(info.vendorId, info.productId));
    return found == speeds_.end() ? kUnknownUsbSpeed : found->second;
  }

 private:
  static uint32_t SpeedKey(uint16_t vendorId, uint16_t productId) { return uint32_t{vendorId} << 16 | productId; }

  std::mutex mutex_;
  std::optional<BusMark> speedsMark_;
  std::unordered_map<uint32_t, int> speeds_;  // VID:PID -> the last such device's speed
};

}  // namespace

ORVIXSDK_MODULE_ENTRY EmulatorBackend* OrvixCamemuCreateBackend(
    const EmulatorModuleHost& host) {
  if (!AcceptHost(host)) return nullptr;
  return new BackendEmu();
}
