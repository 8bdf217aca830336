// The answer of the bridge's frame-stamp request: frame count, then timestamp, both big-endian.
#pragma once

#include <cstdint>
#include <span>

namespace orvix::legacy {

inline constexpr size_t kTimeStampBytes = 8;

struct TimeStamp {
  uint32_t frameCount;
  uint32_t timestamp;
};

TimeStamp ParseTimeStamp(std::span<const uint8_t, kTimeStampBytes> payload);

}  // namespace orvix::legacy
