#include "platform/linux/v4l2_media_types.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

namespace {

struct PixelFormatInfo {
  uint32_t pixelFormat;
  OX_IMAGE_FORMAT format;
  size_t bitsPerPixel;
};

constexpr PixelFormatInfo kPixelFormats[] = {
    {V4L2_PIX_FMT_YUYV, OX_FORMAT_YUY2, 16},
    {V4L2_PIX_FMT_UYVY, OX_FORMAT_UYVY, 16},
    {V4L2_PIX_FMT_NV12, OX_FORMAT_NV12, 12},
    // A UVC device's largest compressed frame is budgeted like an uncompressed 2-byte one.
    {V4L2_PIX_FMT_MJPEG, OX_FORMAT_MJPG, 16},
};
constexpr size_t kDefaultBitsPerPixel = 16;

// Guards against a driver that never ends a list.
constexpr uint32_t kMaxListEntries = 256;

const PixelFormatInfo* FindPixelFormat(uint32_t pixelFormat) {
  const auto it = std::find_if(std::begin(kPixelFormats), std::end(kPixelFormats),
                               [pixelFormat](const PixelFormatInfo& info) { return info.pixelFormat == pixelFormat; });
  return it == std::end(kPixelFormats) ? nullptr : it;
}

std::string FourccText(uint32_t fourcc) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((fourcc >> shift) & 0xFF);
    if (c != ' ' && c != '\0') text += c;
  }
  return text;
}

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

// Calls `each` for entry 0, 1, ... of a driver list until the driver answers EINVAL (the end; a
// driver without the list at all answers ENOTTY) or `each` returns false; the status of any other
// failure.
template <typename Entry, typename Each>
PlatformStatus ForEachEntry(const V4L2DeviceHandle& device, unsigned long request, Entry entry, Each each) {
  for (uint32_t index = 0; index < kMaxListEntries; ++index) {
    entry.index = index;
    const int result = device.Ioctl(request, &entry);
    if (result == -EINVAL || result == -ENOTTY) return kStatusOk;
    if (result < 0) return V4L2Status(-result);
    if (!each(entry)) return kStatusOk;
  }
  return kStatusOk;
}

PlatformStatus FrameSizesOf(const V4L2DeviceHandle& device, uint32_t pixelFormat, std::vector<FrameSize>& sizes) {
  v4l2_frmsizeenum entry{};
  entry.pixel_format = pixelFormat;
  return ForEachEntry(device, VIDIOC_ENUM_FRAMESIZES, entry, [&sizes](const v4l2_frmsizeenum& e) {
    if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.push_back({e.discrete.width, e.discrete.height});
      return true;
    }
    sizes.push_back({e.stepwise.min_width, e.stepwise.min_height});
    if (e.stepwise.max_width != e.stepwise.min_width || e.stepwise.max_height != e.stepwise.min_height) {
      sizes.push_back({e.stepwise.max_width, e.stepwise.max_height});
    }
    return false;  // a range is the whole list
  });
}

PlatformStatus IntervalsOf(const V4L2DeviceHandle& device, uint32_t pixelFormat, const FrameSize& size,
                           std::vector<v4l2_fract>& intervals) {
  v4l2_frmivalenum entry{};
  entry.pixel_format = pixelFormat;
  entry.width = size.width;
  entry.height = size.height;
  return ForEachEntry(device, VIDIOC_ENUM_FRAMEINTERVALS, entry, [&intervals](const v4l2_frmivalenum& e) {
    intervals.push_back(e.type == V4L2_FRMIVAL_TYPE_DISCRETE ? e.discrete : e.stepwise.min);
    return e.type == V4L2_FRMIVAL_TYPE_DISCRETE;
  });
}

V4L2MediaType MakeType(uint32_t pixelFormat, const FrameSize& size, const v4l2_fract& interval) {
  const PixelFormatInfo* info = FindPixelFormat(pixelFormat);
  V4L2MediaType made;
  made.pixelFormat = pixelFormat;
  made.interval = interval;
  made.type.format = info ? info->format : OX_FORMAT_NONE;
  made.type.subtype = FourccText(pixelFormat);
  made.type.width = static_cast<uint16_t>(size.width);
  made.type.height = static_cast<uint16_t>(size.height);
  // Frames per second are the interval turned over.
  made.type.fpsNumerator = interval.numerator ? interval.denominator : 0;
  made.type.fpsDenominator = interval.numerator ? interval.numerator : 1;
  made.type.maxFrameBytes = size_t{size.width} * size.height * (info ? info->bitsPerPixel : kDefaultBitsPerPixel) / 8;
  return made;
}

}  // namespace

OX_IMAGE_FORMAT FormatOfPixelFormat(uint32_t pixelFormat) {
  const PixelFormatInfo* info = FindPixelFormat(pixelFormat);
  return info ? info->format : OX_FORMAT_NONE;
}

PlatformStatus EnumerateMediaTypes(const V4L2DeviceHandle& device, std::vector<V4L2MediaType>& types) {
  types.clear();
  PlatformStatus inner = kStatusOk;
  v4l2_fmtdesc format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  const PlatformStatus outer = ForEachEntry(device, VIDIOC_ENUM_FMT, format, [&](const v4l2_fmtdesc& f) {
    std::vector<FrameSize> sizes;
    if ((inner = FrameSizesOf(device, f.pixelformat, sizes)) != kStatusOk) return false;
    for (const FrameSize& size : sizes) {
      // The API counts pixels in 16 bits.
      if (size.width == 0 || size.height == 0 || size.width > UINT16_MAX || size.height > UINT16_MAX) continue;
      std::vector<v4l2_fract> intervals;
      if ((inner = IntervalsOf(device, f.pixelformat, size, intervals)) != kStatusOk) return false;
      if (intervals.empty()) intervals.push_back({0, 0});
      for (const v4l2_fract& interval : intervals) {
        if (types.size() == kMaxMediaTypes) return false;
        types.push_back(MakeType(f.pixelformat, size, interval));
      }
    }
    return types.size() < kMaxMediaTypes;
  });
  return outer != kStatusOk ? outer : inner;
}
