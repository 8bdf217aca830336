// The device path of the emulated camera at a position of the enumeration.
#pragma once

#include <string>

inline std::string EmuDevicePath(size_t position) { return "camemu:" + std::to_string(position); }
