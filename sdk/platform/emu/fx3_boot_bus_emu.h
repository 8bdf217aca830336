// The emulator's boot devices (the boot loader and flash programmer an emulated camera puts on
// its bus in program mode) as the FX3 download's bus.
#pragma once

#include <memory>

#include "platform/fx3_boot_bus.h"

// A snapshot of the boot devices now on the emulated bus; null when emulation is not available.
std::unique_ptr<Fx3BootBus> CreateFx3BootBusEmu();
