#include "camemu/usb/video_formats.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace camemu::usb {

uint32_t FrameInterval(uint32_t fpsNumerator, uint32_t fpsDenominator) {
  if (fpsNumerator == 0) return std::numeric_limits<uint32_t>::max();
  uint64_t interval = uint64_t{10'000'000} * fpsDenominator / fpsNumerator;
  return static_cast<uint32_t>(std::min<uint64_t>(interval, std::numeric_limits<uint32_t>::max()));
}

VideoFormats::VideoFormats(const std::vector<MediaType>& types) {
  for (size_t i = 0; i < types.size(); ++i) {
    const MediaType& type = types[i];
    auto format = std::find_if(formats_.begin(), formats_.end(),
                               [&](const VideoFormat& f) { return f.format == type.format; });
    if (format == formats_.end()) format = formats_.insert(formats_.end(), {type.format, {}});
    auto frame = std::find_if(format->frames.begin(), format->frames.end(), [&](const VideoFrame& f) {
      return f.width == type.width && f.height == type.height;
    });
    if (frame == format->frames.end()) {
      frame = format->frames.insert(format->frames.end(), {type.width, type.height, 0, {}});
    }
    size_t bytes = MaxFrameBytes(type);
    frame->maxFrameBytes = static_cast<uint32_t>(
        std::max<size_t>(frame->maxFrameBytes, std::min<size_t>(bytes, UINT32_MAX)));
    frame->intervals.push_back({FrameInterval(type.fpsNumerator, type.fpsDenominator), i});
  }
}

const VideoFrame* VideoFormats::Frame(uint8_t formatIndex, uint8_t frameIndex) const {
  if (formatIndex == 0 || formatIndex > formats_.size()) return nullptr;
  const VideoFormat& format = formats_[formatIndex - 1];
  if (frameIndex == 0 || frameIndex > format.frames.size()) return nullptr;
  return &format.frames[frameIndex - 1];
}

std::optional<VideoSelection> VideoFormats::Resolve(uint8_t formatIndex, uint8_t frameIndex,
                                                    uint32_t interval) const {
  if (formatIndex == 0) formatIndex = 1;
  if (frameIndex == 0) frameIndex = 1;
  const VideoFrame* frame = Frame(formatIndex, frameIndex);
  if (!frame) return std::nullopt;
  const VideoInterval* best = &frame->intervals.front();
  if (interval != 0) {
    auto distance = [interval](const VideoInterval& i) {
      return i.interval > interval ? i.interval - interval : interval - i.interval;
    };
    for (const VideoInterval& candidate : frame->intervals) {
      if (distance(candidate) < distance(*best)) best = &candidate;
    }
  }
  return VideoSelection{formatIndex, frameIndex, best->interval, best->mediaType};
}

}  // namespace camemu::usb
