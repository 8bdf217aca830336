// The media types of a camera as the VideoStreaming interface describes them: formats (1-based
// bFormatIndex) holding frames (1-based bFrameIndex) holding discrete frame intervals, each
// interval standing for one media type of the camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "camemu/media.h"

namespace camemu::usb {

struct VideoInterval {
  uint32_t interval = 0;  // 100 ns units
  size_t mediaType = 0;   // index into the camera's media types
};

struct VideoFrame {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t maxFrameBytes = 0;
  std::vector<VideoInterval> intervals;  // the first is the default
};

struct VideoFormat {
  PixelFormat format = PixelFormat::YUY2;
  std::vector<VideoFrame> frames;
};

struct VideoSelection {
  uint8_t formatIndex = 0;
  uint8_t frameIndex = 0;
  uint32_t interval = 0;
  size_t mediaType = 0;
};

class VideoFormats {
 public:
  // Groups the media types by pixel format (in order of first appearance) and frame size.
  explicit VideoFormats(const std::vector<MediaType>& types);

  const std::vector<VideoFormat>& Formats() const { return formats_; }
  // The frame a (format, frame) index pair names; null when out of range.
  const VideoFrame* Frame(uint8_t formatIndex, uint8_t frameIndex) const;
  // What a host's request resolves to: index 0 picks the first format or frame, interval 0 the
  // frame's default, any other interval the nearest one the frame has. Nullopt when an index is
  // beyond the descriptors or the camera has no media types.
  std::optional<VideoSelection> Resolve(uint8_t formatIndex, uint8_t frameIndex,
                                        uint32_t interval) const;

 private:
  std::vector<VideoFormat> formats_;
};

// Frame interval in 100 ns units of a rate num/den (frames per second).
uint32_t FrameInterval(uint32_t fpsNumerator, uint32_t fpsDenominator);

}  // namespace camemu::usb
