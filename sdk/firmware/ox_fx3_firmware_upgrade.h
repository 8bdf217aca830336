// Downloads an FX3 boot image to the FX3's RAM through its USB boot loader, or to the camera's
// I2C EEPROM or SPI flash through the flash programmer. The platform supplies the bus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orvixsdk/orvixsdk.h"
#include "platform/fx3_boot_bus.h"

class OxFX3FirmwareUpgrade {
 public:
  virtual ~OxFX3FirmwareUpgrade() = default;

  // 0 on success; -1 for an empty or unreadable path or no suitable device; 1 for a target
  // outside 1..3; else the download result code. `progress` may be empty.
  int StartFX3FWUpgrade(OX_FX3_FW_TARGET target, const std::string& path, const std::function<void(int)>& progress);

 protected:
  // A fresh look at the bus; null when the platform's USB access cannot be set up.
  virtual std::unique_ptr<Fx3BootBus> CreateBootBus() = 0;

 private:
  std::unique_ptr<Fx3BootDevice> FindDevice(OX_FX3_FW_TARGET target, int& result);
  // The pause between two searches: over as soon as a device arrives or leaves.
  void WaitForBusChange(int count);
};
