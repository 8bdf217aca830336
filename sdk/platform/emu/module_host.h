// The emulator module's side of the entry: the library that loaded it.
#pragma once

#include "platform/emulator_module.h"

// Keeps the host's loggers for the module's messages; false for a host of another build.
bool AcceptHost(const EmulatorModuleHost& host);
