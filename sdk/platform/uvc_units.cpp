#include "platform/uvc_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace uvc_units {

long ExposureToHundredMicroseconds(long log2Seconds) {
  const double units = std::ldexp(10000.0, static_cast<int>(std::clamp(log2Seconds, -30L, 30L)));
  // A 32-bit `long` (Windows) cannot hold the longest exposures: they saturate.
  constexpr long kLongest = std::numeric_limits<long>::max();
  if (units >= static_cast<double>(kLongest)) return kLongest;
  return std::max(1L, std::lround(units));
}

long ExposureFromHundredMicroseconds(long hundredMicroseconds) {
  if (hundredMicroseconds <= 0) return -14;  // shortest exposure the API can name below 100 us
  return std::lround(std::log2(static_cast<double>(hundredMicroseconds) / 10000.0));
}

}  // namespace uvc_units
