#include "camemu/media.h"

#include <algorithm>

namespace camemu {
namespace {

struct FormatInfo {
  PixelFormat format;
  std::string_view name;
  size_t bitsPerPixel;
  size_t headerBytes;  // room beyond the pixel budget: JPEG markers and tables of a tiny frame
};

// MJPG frames are budgeted like YUY2; our pattern compresses far below that, the extra bytes only
// matter for frames so small that the JPEG headers outweigh the pixels.
constexpr FormatInfo kFormats[] = {
    {PixelFormat::YUY2, "YUY2", 16, 0},  {PixelFormat::UYVY, "UYVY", 16, 0},
    {PixelFormat::NV12, "NV12", 12, 0},  {PixelFormat::MJPG, "MJPG", 16, 2048},
    {PixelFormat::RGB24, "RGB24", 24, 0},
};

const FormatInfo* Find(PixelFormat format) {
  auto it = std::find_if(std::begin(kFormats), std::end(kFormats),
                         [format](const FormatInfo& info) { return info.format == format; });
  return it == std::end(kFormats) ? nullptr : it;
}

}  // namespace

std::string_view PixelFormatName(PixelFormat format) {
  const FormatInfo* info = Find(format);
  return info ? info->name : "UNKNOWN";
}

size_t MaxFrameBytes(const MediaType& type) {
  const FormatInfo* info = Find(type.format);
  if (!info) return 0;
  return size_t{type.width} * type.height * info->bitsPerPixel / 8 + info->headerBytes;
}

uint64_t LinkBytesPerSecond(int speed) {
  switch (speed) {
    case 1:
      return 1'000'000;
    case 2:
      return 40'000'000;
    case 3:
      return 320'000'000;
    default:
      return 0;
  }
}

std::vector<MediaType> OfferedAtSpeed(const std::vector<MediaType>& types, int speed) {
  const uint64_t link = LinkBytesPerSecond(speed);
  std::vector<MediaType> offered;
  for (MediaType type : types) {
    const uint64_t frame = MaxFrameBytes(type);
    if (type.format != PixelFormat::MJPG && frame * type.fpsNumerator > link * type.fpsDenominator) {
      const uint64_t fps = link / frame;
      if (fps == 0) continue;
      type.fpsNumerator = static_cast<uint32_t>(fps);
      type.fpsDenominator = 1;
    }
    offered.push_back(type);
  }
  return offered;
}

}  // namespace camemu
