// Whether a device configuration describes a camera the emulator can build.
#pragma once

#include "camemu/device_config.h"

namespace camemu {

inline constexpr uint32_t kMaxFramesPerSecond = 1000;

// Throws std::runtime_error saying what is wrong.
void CheckDeviceConfig(const DeviceConfig& config);

}  // namespace camemu
