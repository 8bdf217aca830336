// The backends this build carries.
#pragma once

#include <memory>

#include "platform/platform_camera_list.h"

// Loads the emulator module; when it cannot, says so in the log and gives a backend without cameras.
std::unique_ptr<Backend> CreateEmulatorBackend();
std::unique_ptr<Backend> CreateNativeBackend();
