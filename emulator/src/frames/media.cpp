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

}  // namespace camemu
