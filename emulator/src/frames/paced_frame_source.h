// Renders each frame when asked. The background is drawn once; a frame only restores the box of
// the previous frame and draws the new box and counter, a few tens of kilobytes at 1080p.
#pragma once

#include <memory>
#include <vector>

#include "frames/frame_layout.h"
#include "frames/frame_source.h"
#include "frames/jpeg_codec.h"
#include "frames/test_pattern.h"

namespace camemu::frames {

class PacedFrameSource final : public FrameSource {
 public:
  explicit PacedFrameSource(const MediaType& type);  // expects IsRenderable(type)

  std::span<const uint8_t> Frame(uint64_t sequence) override;
  void SetControls(const ImageControls& controls) override;
  const MediaType& Type() const override { return type_; }

 private:
  MediaType type_;
  FrameLayout layout_;
  TestPattern pattern_;
  std::vector<uint8_t> background_;
  std::vector<uint8_t> picture_;
  uint64_t shownSequence_ = 0;  // whose box `picture_` holds
  std::unique_ptr<JpegEncoder> jpeg_;  // MJPG only: compresses `picture_` into `jpegFrame_`
  std::vector<uint8_t> jpegFrame_;
};

}  // namespace camemu::frames
