#include "camemu/world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "camera/emulated_camera.h"
#include "config/config_check.h"
#include "config/yaml_config.h"
#include "world/usb_bus.h"

namespace camemu {

namespace {

// With ORVIXSDK_CAMEMU_STATE set, the boot memories of the camera at bus position `index` live in
// that directory, named by position and USB identity so that another device list does not boot
// this one's firmware.
std::string StatePrefix(size_t index, const DeviceConfig& device) {
  const char* dir = std::getenv("ORVIXSDK_CAMEMU_STATE");
  if (!dir || !*dir) return {};
  std::filesystem::create_directories(dir);
  char name[64];
  std::snprintf(name, sizeof name, "camera%zu-%04x-%04x", index, device.identity.vendorId,
                device.identity.productId);
  return (std::filesystem::path(dir) / name).string();
}

class EmulatedWorld final : public World {
 public:
  explicit EmulatedWorld(const std::vector<DeviceConfig>& devices)
      : bus_(std::make_shared<UsbBus>()) {
    for (size_t i = 0; i < devices.size(); ++i) {
      try {
        CheckDeviceConfig(devices[i]);
        auto camera = std::make_shared<EmulatedCamera>(devices[i], bus_, StatePrefix(i, devices[i]));
        camera->PowerOn();
        cameras_.push_back(std::move(camera));
      } catch (const std::exception& e) {
        throw std::runtime_error("device " + std::to_string(i + 1) + " (" +
                                 devices[i].identity.friendlyName + "): " + e.what());
      }
    }
  }

  std::vector<std::shared_ptr<Camera>> Cameras() const override {
    std::vector<std::shared_ptr<Camera>> cameras;
    for (const auto& camera : cameras_) cameras.push_back(camera->Instance());
    return cameras;
  }
  uint64_t BusGeneration() const override {
    if (bus_->ArrivalsPending()) {
      for (const auto& camera : cameras_) camera->SettleIfDue();
    }
    return bus_->CameraMoves();
  }
  std::vector<std::shared_ptr<UsbBootDevice>> BootDevices() const override {
    for (const auto& camera : cameras_) camera->Settle();  // a boot device may be due
    return bus_->Present();
  }

 private:
  std::shared_ptr<UsbBus> bus_;
  std::vector<std::shared_ptr<EmulatedCamera>> cameras_;
};

bool IsYamlPath(const std::string& selection) {
  return selection.find('/') != std::string::npos || selection.ends_with(".yaml") ||
         selection.ends_with(".yml");
}

std::vector<DeviceConfig> Presets(const std::string& selection) {
  std::vector<DeviceConfig> devices;
  size_t start = 0;
  for (;;) {
    size_t comma = selection.find(',', start);
    std::string name = selection.substr(start, comma == std::string::npos ? comma : comma - start);
    size_t first = name.find_first_not_of(" \t");
    size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) throw std::runtime_error("'" + selection + "': empty camera preset name");
    devices.push_back(PresetConfig(name));
    if (comma == std::string::npos) return devices;
    start = comma + 1;
  }
}

struct CurrentWorld {
  std::mutex mutex;
  bool decided = false;
  std::shared_ptr<World> world;
  std::exception_ptr error;
};

CurrentWorld& TheCurrentWorld() {
  static CurrentWorld current;
  return current;
}

}  // namespace

std::shared_ptr<World> World::Load(const std::string& selection) {
  return Build(IsYamlPath(selection) ? LoadYamlConfig(selection) : Presets(selection));
}

std::shared_ptr<World> World::Build(const std::vector<DeviceConfig>& devices) {
  return std::make_shared<EmulatedWorld>(devices);
}

std::shared_ptr<World> World::Current() {
  CurrentWorld& current = TheCurrentWorld();
  std::lock_guard lock(current.mutex);
  if (!current.decided) {
    current.decided = true;
    if (const char* selection = std::getenv("ORVIXSDK_CAMEMU")) {
      try {
        current.world = Load(selection);
      } catch (...) {
        current.error = std::current_exception();
      }
    }
  }
  if (current.error) std::rethrow_exception(current.error);
  return current.world;
}

void World::SetCurrent(std::shared_ptr<World> world) {
  CurrentWorld& current = TheCurrentWorld();
  std::lock_guard lock(current.mutex);
  current.decided = true;
  current.world = std::move(world);
  current.error = nullptr;
}

}  // namespace camemu
