// Serves a ring of frames rendered up front, for benchmarks: Frame(sequence) costs nothing. The
// counter of a ring frame shows its ring index, sequence % RingSize.
#pragma once

#include <vector>

#include "frames/frame_source.h"

namespace camemu::frames {

class FreeRunningFrameSource final : public FrameSource {
 public:
  explicit FreeRunningFrameSource(const MediaType& type);  // expects IsRenderable(type)

  // Eight frames, fewer (but at least two, so that successive frames differ) where eight would
  // take more than a few hundred megabytes.
  static size_t RingSize(const MediaType& type);

  std::span<const uint8_t> Frame(uint64_t sequence) override { return ring_[sequence % ring_.size()]; }
  void SetControls(const ImageControls& controls) override;
  const MediaType& Type() const override { return type_; }

 private:
  void Render();

  MediaType type_;
  ImageControls controls_;
  std::vector<std::vector<uint8_t>> ring_;
};

}  // namespace camemu::frames
