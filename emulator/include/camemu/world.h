// The set of emulated devices of one process, built from the ORVIXSDK_CAMEMU value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camemu/camera.h"
#include "camemu/device_config.h"
#include "camemu/usb_boot_device.h"

namespace camemu {

class World {
 public:
  virtual ~World() = default;

  // `selection` is a comma-separated preset list ("paxi,paxs,uvc") or the path of a YAML file.
  // Throws std::runtime_error with a message naming the problem when it cannot be loaded.
  static std::shared_ptr<World> Load(const std::string& selection);
  // A world of the given devices, in bus order. Throws std::runtime_error naming the device and
  // the problem when one cannot be built.
  static std::shared_ptr<World> Build(const std::vector<DeviceConfig>& devices);

  // The process-wide world built from ORVIXSDK_CAMEMU on first use (null when unset). A value
  // that cannot be loaded throws, on this and every later call, until SetCurrent replaces it.
  static std::shared_ptr<World> Current();
  // Replaces the process-wide world (tests); null clears it.
  static void SetCurrent(std::shared_ptr<World> world);

  // Cameras in bus order, each as the instance it enumerated as last; a camera that left the bus
  // is still listed with Present() false. A camera that leaves the bus (unplugged, restarted, in
  // program mode, power-cycled) comes back as a new instance: the old one stays gone.
  virtual std::vector<std::shared_ptr<Camera>> Cameras() const = 0;
  // A count that moves whenever a camera leaves or joins the bus (a re-enumeration that fell due
  // included): while it reads the same, Cameras() and each camera's Present() answer the same.
  virtual uint64_t BusGeneration() const = 0;
  // Boot-loader devices currently on the bus (FX3 boot loader, flash programmer).
  virtual std::vector<std::shared_ptr<UsbBootDevice>> BootDevices() const = 0;
};

}  // namespace camemu
