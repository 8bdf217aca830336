// The emulator backend lives in a module of its own (liborvixsdk_camemu.so), so that applications
// carry none of the emulator unless ORVIXSDK_CAMEMU asks for it. The module is built with the
// library from the same sources and exposes one C entry.
#pragma once

#include <spdlog/logger.h>

#include <memory>

#include "platform/fx3_boot_bus.h"
#include "platform/platform_camera_list.h"

#if defined(_WIN32)
inline constexpr const char* kEmulatorModuleFile = "orvixsdk_camemu.dll";
#  define ORVIXSDK_MODULE_ENTRY extern "C" __declspec(dllexport)
#else
inline constexpr const char* kEmulatorModuleFile = "liborvixsdk_camemu.so";
#  define ORVIXSDK_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif
inline constexpr const char* kEmulatorModuleEntry = "OrvixCamemuCreateBackend";
// Raised whenever what crosses the entry changes; a module of another build is refused.
inline constexpr int kEmulatorModuleInterface = 3;

// What the library lends the module: its loggers, so that the module's messages land where the
// library's do, at the level the application set.
struct EmulatorModuleHost {
  int interface = kEmulatorModuleInterface;
  const char* version = ORVIXSDK_VERSION;
  std::shared_ptr<spdlog::logger> (*currentLogger)() = nullptr;
  std::shared_ptr<spdlog::logger> (*legacyLogger)() = nullptr;
};

// What the module serves: the emulated devices, as the platform would show them. The library
// makes its emulator backend of it.
class EmulatorBackend {
 public:
  virtual ~EmulatorBackend() = default;
  // Records as the devices describe themselves; the library classifies them by product.
  virtual std::unique_ptr<PlatformCameraList> CreateCameraList() = 0;
  virtual int UsbSpeed(const CameraDeviceInfo& info) = 0;
  // The emulated FX3 boot devices; null when emulation is not available.
  virtual std::unique_ptr<Fx3BootBus> CreateBootBus() = 0;
  // Arrivals and removals of emulated devices; null when emulation is not available.
  virtual std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) = 0;
};

// The entry: a new backend the caller owns, or null when the module refuses the host.
using EmulatorModuleEntry = EmulatorBackend* (*)(const EmulatorModuleHost& host);

// The folder this build of the library keeps its modules in when they are not beside it.
const char* ModuleFolder();
