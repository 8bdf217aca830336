// FX3 downloads to the emulator's boot devices (the boot loader and flash programmer an emulated
// camera puts on its bus in program mode).
#pragma once

#include <memory>

#include "firmware/ox_fx3_firmware_upgrade.h"

class OxFX3FirmwareUpgradeEmu : public OxFX3FirmwareUpgrade {
 protected:
  std::unique_ptr<Fx3BootBus> CreateBootBus() override;
};
