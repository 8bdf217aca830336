#include "camera/frame_stream.h"

#include <cmath>

namespace camemu {

void FrameStream::Start(const MediaType& type, bool freeRunning, Clock::time_point now,
                        Clock::duration startUp) {
  source_ = MakeFrameSource(type, freeRunning);
  freeRunning_ = freeRunning;
  period_ = std::chrono::duration<double>(static_cast<double>(type.fpsDenominator) /
                                          type.fpsNumerator);
  first_ = now + startUp + std::chrono::ceil<Clock::duration>(period_);
  next_ = 0;
}

uint64_t FrameStream::Produced(Clock::time_point now) const {
  if (freeRunning_) return next_;
  if (now < first_) return 0;
  double periods = std::chrono::duration<double>(now - first_) / period_;
  return static_cast<uint64_t>(std::floor(periods)) + 1;
}

FrameStream::Clock::time_point FrameStream::DueTime(uint64_t sequence) const {
  // Rounded up, so that the frame has surely appeared once a wait until then is over.
  return first_ + std::chrono::ceil<Clock::duration>(period_ * static_cast<double>(sequence)) +
         Clock::duration(1);
}

std::optional<uint64_t> FrameStream::Ready(Clock::time_point now) const {
  if (freeRunning_) return next_;
  uint64_t produced = Produced(now);
  if (produced == 0 || produced - 1 < next_) return std::nullopt;
  return produced - 1;
}

}  // namespace camemu
