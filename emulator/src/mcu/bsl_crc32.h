// CRC-32 of the micro-controller's boot-strap loader: reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF and no final inversion. Guards every packet and verifies flash ranges.
#pragma once

#include <cstdint>
#include <span>

namespace camemu {

uint32_t BslCrc32(std::span<const uint8_t> bytes);

}  // namespace camemu
