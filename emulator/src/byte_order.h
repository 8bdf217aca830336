// Little-endian words as the FX3 boot images and the MSP430 boot loader lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camemu {

inline uint32_t Le32(std::span<const uint8_t> bytes, size_t at = 0) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

inline void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace camemu
