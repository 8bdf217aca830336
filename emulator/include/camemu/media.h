// Media types an emulated camera streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace camemu {

enum class PixelFormat { YUY2, UYVY, NV12, MJPG, RGB24 };

std::string_view PixelFormatName(PixelFormat format);

struct MediaType {
  PixelFormat format = PixelFormat::YUY2;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t fpsNumerator = 30;
  uint32_t fpsDenominator = 1;
};

// Bytes of one uncompressed frame; for MJPG the largest frame the source may produce.
size_t MaxFrameBytes(const MediaType& type);

}  // namespace camemu
