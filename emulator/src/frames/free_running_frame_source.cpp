#include "frames/free_running_frame_source.h"

#include <algorithm>

#include "frames/paced_frame_source.h"

namespace camemu::frames {
namespace {

constexpr size_t kRingFrames = 8;
constexpr size_t kRingBudgetBytes = size_t{256} << 20;

}  // namespace

size_t FreeRunningFrameSource::RingSize(const MediaType& type) {
  return std::clamp(kRingBudgetBytes / MaxFrameBytes(type), size_t{2}, kRingFrames);
}

FreeRunningFrameSource::FreeRunningFrameSource(const MediaType& type) : type_(type) { Render(); }

void FreeRunningFrameSource::SetControls(const ImageControls& controls) {
  if (controls == controls_) return;
  controls_ = controls;
  Render();
}

void FreeRunningFrameSource::Render() {
  PacedFrameSource renderer(type_);
  renderer.SetControls(controls_);
  const size_t count = RingSize(type_);
  ring_.clear();
  ring_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::span<const uint8_t> frame = renderer.Frame(i);
    ring_.emplace_back(frame.begin(), frame.end());
  }
}

}  // namespace camemu::frames
