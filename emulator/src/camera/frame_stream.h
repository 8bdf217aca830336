// The frame timing of one stream. Paced, frame n appears at start + start-up delay + (n + 1)
// frame periods, computed from the device clock without a worker thread; the reader gets the
// newest frame it has not had yet. Free-running, every read gets the next frame at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "camemu/device_clock.h"
#include "camemu/media.h"
#include "frames/frame_source.h"

namespace camemu {

class FrameStream {
 public:
  using Clock = device_clock::Clock;

  // Throws what MakeFrameSource throws for a type it cannot render.
  void Start(const MediaType& type, bool freeRunning, Clock::time_point now,
             Clock::duration startUp = {});
  void Stop() { source_.reset(); }
  // The source whose frames a reader may hold on to past Stop (shared ownership, no copy).
  const std::shared_ptr<FrameSource>& Source() const { return source_; }
  bool Active() const { return source_ != nullptr; }
  const MediaType& Type() const { return source_->Type(); }

  // Frames that exist by `now`: paced, those whose time has come; free-running, those handed out.
  uint64_t Produced(Clock::time_point now) const;
  Clock::time_point DueTime(uint64_t sequence) const;
  // The frame the next read gets when one is ready by `now`.
  std::optional<uint64_t> Ready(Clock::time_point now) const;
  // The frame with the camera's image controls as they stand now.
  std::span<const uint8_t> Render(uint64_t sequence, const frames::ImageControls& controls) {
    source_->SetControls(controls);
    return source_->Frame(sequence);
  }
  void Delivered(uint64_t sequence) { next_ = sequence + 1; }

 private:
  std::shared_ptr<FrameSource> source_;
  bool freeRunning_ = false;
  Clock::time_point first_;  // when frame 0 appears
  std::chrono::duration<double> period_{};
  uint64_t next_ = 0;  // first sequence the reader has not had
};

}  // namespace camemu
