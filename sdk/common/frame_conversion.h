// Frames as colour pixels: YUY2, UYVY and NV12 through libyuv, MJPG through libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvixsdk/orvixsdk.h"

namespace orvix {

// Converts a frame of `format` (`size` bytes, as the camera sent it) into `out`, width * height
// pixels of 3 bytes (4 for BGRA). Each thread keeps its JPEG decoder and scratch buffer, so a
// stream of frames allocates nothing after its first. 0, or -1 with the reason logged.
int ConvertFrame(const uint8_t* frame, size_t size, const OxFormat& format, OX_PIXEL_LAYOUT layout, uint8_t* out);

}  // namespace orvix
