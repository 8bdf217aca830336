// Media types an emulated camera streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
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

// What bulk video carries in practice at a USB speed (0 low .. 3 super), bytes per second: about
// 1 MB/s at full speed, 40 MB/s at high speed, and the FX3's 320 MB/s at SuperSpeed. Low speed
// has no bulk endpoints.
uint64_t LinkBytesPerSecond(int speed);
// The media types a camera offers at a USB speed, as its firmware's descriptors for that speed
// list them: an uncompressed type the link cannot carry at its rate comes at the highest whole
// frame rate the link does carry, and not at all below one frame a second. MJPG frames are far
// smaller than their budget and keep their rate.
std::vector<MediaType> OfferedAtSpeed(const std::vector<MediaType>& types, int speed);

}  // namespace camemu
