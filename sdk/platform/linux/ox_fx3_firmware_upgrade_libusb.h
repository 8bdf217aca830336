// FX3 downloads through libusb-1.0 (usbfs): the boot loader and the flash programmer need no
// kernel driver, only write access to their device nodes (see README: udev rule).
#pragma once

#include <memory>

#include "firmware/ox_fx3_firmware_upgrade.h"

class OxFX3FirmwareUpgradeLibusb : public OxFX3FirmwareUpgrade {
 protected:
  std::unique_ptr<Fx3BootBus> CreateBootBus() override;
};
