// Loads the emulator module on first use of the emulator backend. The module is looked for beside
// the code of this library, then in the folder the build installs modules to; it stays loaded
// for the life of the process.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "camera/ox_camera_manager.h"
#include "common/legacy_logger.h"
#include "common/logger.h"
#include "platform/backend_factory.h"
#include "platform/emulator_module.h"

namespace {

std::string FolderOfThisLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&FolderOfThisLibrary), &info) == 0 || !info.dli_fname) return "";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders;
  if (std::string beside = FolderOfThisLibrary(); !beside.empty()) folders.push_back(std::move(beside));
  std::error_code ec;
  if (folders.empty() || !std::filesystem::equivalent(folders.front(), ModuleFolder(), ec)) {
    folders.push_back(ModuleFolder());
  }
  return folders;
}

// Applies the configured product names to the module's records: classification is the
// library's business, the module only reports what the devices say.
class ClassifiedCameraList : public PlatformCameraList {
 public:
  ClassifiedCameraList(std::unique_ptr<PlatformCameraList> list, orvix::ConfigMap config)
      : list_(std::move(list)), config_(std::move(config)) {}

  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    const int status = list_->Enumerate(out);
    for (auto& info : out) info.productType = ProductTypeOf(info.displayName, config_);
    return status;
  }
  std::shared_ptr<PlatformDevice> GetActivate(int index) override { return list_->GetActivate(index); }

 private:
  std::unique_ptr<PlatformCameraList> list_;
  orvix::ConfigMap config_;
};

class ModuleBackend : public Backend {
 public:
  explicit ModuleBackend(Backend* backend) : backend_(backend) {}

  std::unique_ptr<PlatformCameraList> CreateCameraList(const orvix::ConfigMap& config) override {
    return std::make_unique<ClassifiedCameraList>(backend_->CreateCameraList(config), config);
  }
  int UsbSpeed(const CameraDeviceInfo& info) override { return backend_->UsbSpeed(info); }

 private:
  std::unique_ptr<Backend> backend_;
};

// What a process with ORVIXSDK_CAMEMU set but no usable module sees: no cameras.
class EmptyCameraList : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    return 0;
  }
  std::shared_ptr<PlatformDevice> GetActivate(int) override { return nullptr; }
};

class EmptyBackend : public Backend {
 public:
  std::unique_ptr<PlatformCameraList> CreateCameraList(const orvix::ConfigMap&) override {
    return std::make_unique<EmptyCameraList>();
  }
  int UsbSpeed(const CameraDeviceInfo&) override { return kUnknownUsbSpeed; }
};

// The module's backend, or null with `problem` saying why.
Backend* OpenModule(const std::string& path, std::string& problem) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    problem = dlerror();
    return nullptr;
  }
  const auto entry = reinterpret_cast<EmulatorModuleEntry>(dlsym(module, kEmulatorModuleEntry));
  if (!entry) {
    problem = path + " has no " + kEmulatorModuleEntry;
    dlclose(module);
    return nullptr;
  }
  EmulatorModuleHost host;
  host.currentLogger = &orvix::logging::Current;
  host.legacyLogger = &orvix::logging::Legacy;
  Backend* backend = entry(host);
  if (!backend) {
    problem = path + " belongs to another build of the library";
    dlclose(module);
  }
  // A loaded module stays: its code runs until the backend is destroyed at exit.
  return backend;
}

}  // namespace

std::unique_ptr<Backend> CreateEmulatorBackend() {
  std::string tried;
  for (const auto& folder : ModuleFolders()) {
    const std::string path = (std::filesystem::path(folder) / kEmulatorModuleFile).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + folder;
      continue;
    }
    std::string problem;
    if (Backend* backend = OpenModule(path, problem)) return std::make_unique<ModuleBackend>(backend);
    OX_ERROR("ORVIXSDK_CAMEMU is set but the camera emulator module cannot be loaded: {}; no cameras", problem);
    return std::make_unique<EmptyBackend>();
  }
  OX_ERROR("ORVIXSDK_CAMEMU is set but the camera emulator module {} was not found (looked in {}); no cameras",
           kEmulatorModuleFile, tried);
  return std::make_unique<EmptyBackend>();
}
