// The native media types of a V4L2 capture node: every (pixel format, frame size, frame interval)
// the driver lists, in its order.
#pragma once

#include <linux/videodev2.h>

#include <vector>

#include "platform/linux/v4l2_device_handle.h"
#include "platform/uvc_camera_streamer.h"

struct V4L2MediaType {
  NativeMediaType type;
  uint32_t pixelFormat = 0;
  v4l2_fract interval{0, 0};  // {0, 0} when the driver lists no interval for the size
};

// Media type indices are 8 bits wide in the API; the list stops there.
inline constexpr size_t kMaxMediaTypes = 256;

// Frame sizes: discrete ones each, a stepwise or continuous range as its smallest and largest
// size. Intervals: discrete ones each, a range as its fastest. Returns kStatusOk, or the status of
// an enumeration the driver failed for another reason than reaching the end of its list.
PlatformStatus EnumerateMediaTypes(const V4L2DeviceHandle& device, std::vector<V4L2MediaType>& types);

// The API's format of a V4L2 pixel format (OX_FORMAT_NONE for any other).
OX_IMAGE_FORMAT FormatOfPixelFormat(uint32_t pixelFormat);
