// FX3 downloads through WinUSB: the boot loader (04B4:00F3) and Cypress's flash programmer must be
// bound to the WinUSB driver (see README, "Windows"); the Cypress driver is not used.
#pragma once

#include <memory>

#include "firmware/ox_fx3_firmware_upgrade.h"

class OxFX3FirmwareUpgradeWinUsb : public OxFX3FirmwareUpgrade {
 protected:
  std::unique_ptr<Fx3BootBus> CreateBootBus() override;
};
