// The name logs and profile records give an image format.
#pragma once

#include <cstdint>

#include "orvixsdk/orvixsdk.h"

namespace orvix {

constexpr const char* FormatName(int32_t format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "YUY2";
    case OX_FORMAT_UYVY: return "UYVY";
    case OX_FORMAT_NV12: return "NV12";
    case OX_FORMAT_MJPG: return "MJPG";
    default: return "NONE";
  }
}

}  // namespace orvix
