// Camera firmware images for the emulated FX3 bridge. The emulator cannot run ARM code, so a
// camera firmware is known by its identity record: the eight bytes "OXCAMFW1" followed by the
// four version bytes its bridge reports, somewhere in its loaded data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace camemu {

inline constexpr char kFx3FirmwareMarker[8] = {'O', 'X', 'C', 'A', 'M', 'F', 'W', '1'};

// A complete FX3 boot image ("CY", control 0x1C, type 0xB0, one section, entry, checksum) of a
// camera firmware reporting `version`.
std::vector<uint8_t> BuildCameraFirmwareImage(const std::array<uint8_t, 4>& version);

}  // namespace camemu
