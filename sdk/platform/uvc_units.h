// Conversions between the API's control units and UVC's where they differ.
#pragma once

#include <algorithm>
#include <limits>

namespace uvc_units {

// Exposure: the API counts log2 seconds (-6 is 1/64 s); UVC and V4L2 count 100 microseconds.
long ExposureToHundredMicroseconds(long log2Seconds);
long ExposureFromHundredMicroseconds(long hundredMicroseconds);

// Pan and tilt: the API counts degrees; UVC and V4L2 count arc seconds.
// Degrees beyond any control's range saturate instead of overflowing.
inline long DegreesToArcSeconds(long degrees) {
  constexpr long kLimit = std::numeric_limits<long>::max() / 3600;
  return std::clamp(degrees, -kLimit, kLimit) * 3600;
}
inline long DegreesFromArcSeconds(long arcSeconds) { return arcSeconds / 3600; }

}  // namespace uvc_units
