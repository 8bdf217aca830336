// Loads the emulator module on first use of the emulator backend. The module is looked for beside
// the code of this library, then in the folder the build installs modules to; it stays loaded
// for the life of the process.
#include <filesystem>
#include <string>
#include <vector>

#include "common/legacy_logger.h"
#include "common/logger.h"
#include "common/module_paths.h"
#include "common/process_exit.h"
#include "common/utf8_path.h"
#include "firmware/ox_fx3_firmware_upgrade.h"
#include "platform/backend_factory.h"
#include "platform/emulator_module.h"

namespace {

std::string FolderOfThisLibrary() {
  const std::string library = orvix::ModulePathOf(reinterpret_cast<const void*>(&FolderOfThisLibrary));
  return library.empty() ? "" : orvix::Utf8OfPath(orvix::PathOf(library).parent_path());
}

std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders;
  if (std::string beside = FolderOfThisLibrary(); !beside.empty()) folders.push_back(std::move(beside));
  std::error_code ec;
  if (folders.empty() || !std::filesystem::equivalent(orvix::PathOf(folders.front()), orvix::PathOf(ModuleFolder()), ec)) {
    folders.push_back(ModuleFolder());
  }
  return folders;
}

class FX3FirmwareUpgradeEmu : public OxFX3FirmwareUpgrade {
 public:
  explicit FX3FirmwareUpgradeEmu(EmulatorBackend& devices) : devices_(devices) {}

 protected:
  std::unique_ptr<Fx3BootBus> CreateBootBus() override { return devices_.CreateBootBus(); }

 private:
  EmulatorBackend& devices_;
};

class BackendEmu : public Backend {
 public:
  explicit BackendEmu(std::unique_ptr<EmulatorBackend> devices) : devices_(std::move(devices)) {}

  std::unique_ptr<PlatformCameraList> CreateCameraList() override { return devices_->CreateCameraList(); }
  int UsbSpeed(const CameraDeviceInfo& info) override { return devices_->UsbSpeed(info); }
  std::unique_ptr<OxFX3FirmwareUpgrade> CreateFX3FirmwareUpgrade() override {
    return std::make_unique<FX3FirmwareUpgradeEmu>(*devices_);
  }
  std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) override {
    return devices_->CreateDeviceMonitor(std::move(sink));
  }

 private:
  std::unique_ptr<EmulatorBackend> devices_;
};

// What a process with ORVIXSDK_CAMEMU set but no usable module sees: no devices at all.
class EmptyCameraList : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    return 0;
  }
  std::shared_ptr<PlatformDevice> GetActivate(int) override { return nullptr; }
};

class NoEmulatedDevices : public EmulatorBackend {
 public:
  std::unique_ptr<PlatformCameraList> CreateCameraList() override { return std::make_unique<EmptyCameraList>(); }
  int UsbSpeed(const CameraDeviceInfo&) override { return kUnknownUsbSpeed; }
  std::unique_ptr<Fx3BootBus> CreateBootBus() override { return nullptr; }
  std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink) override { return nullptr; }
};

// The module's devices, or null with `problem` saying why.
EmulatorBackend* OpenModule(const std::string& path, std::string& problem) {
  void* module = orvix::LoadModule(path, problem);
  if (!module) return nullptr;
  const auto entry = reinterpret_cast<EmulatorModuleEntry>(orvix::ModuleSymbol(module, kEmulatorModuleEntry));
  if (!entry) {
    problem = path + " has no " + kEmulatorModuleEntry;
    orvix::UnloadModule(module);
    return nullptr;
  }
  EmulatorModuleHost host;
  host.currentLogger = &orvix::logging::Current;
  host.legacyLogger = &orvix::logging::Legacy;
  EmulatorBackend* devices = entry(host);
  if (!devices) {
    problem = path + " belongs to another build of the library";
    orvix::UnloadModule(module);
  }
  // A loaded module stays: its code runs until the backend is destroyed at exit.
  return devices;
}

std::unique_ptr<EmulatorBackend> LoadEmulatedDevices() {
  std::string tried;
  for (const auto& folder : ModuleFolders()) {
    const std::filesystem::path file = orvix::PathOf(folder) / kEmulatorModuleFile;
    const std::string path = orvix::Utf8OfPath(file);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      tried += (tried.empty() ? "" : ", ") + folder;
      continue;
    }
    std::string problem;
    if (EmulatorBackend* devices = OpenModule(path, problem)) {
      // The module's threads and devices are torn down only at the end of the process.
      orvix::KeepModuleLoaded();
      return std::unique_ptr<EmulatorBackend>(devices);
    }
    OX_ERROR("ORVIXSDK_CAMEMU is set but the camera emulator module cannot be loaded: {}; no cameras", problem);
    return std::make_unique<NoEmulatedDevices>();
  }
  OX_ERROR("ORVIXSDK_CAMEMU is set but the camera emulator module {} was not found (looked in {}); no cameras",
           kEmulatorModuleFile, tried);
  return std::make_unique<NoEmulatedDevices>();
}

}  // namespace

std::unique_ptr<Backend> CreateEmulatorBackend() { return std::make_unique<BackendEmu>(LoadEmulatedDevices()); }
