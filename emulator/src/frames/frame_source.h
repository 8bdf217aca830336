// Produces the frames of one media type: a test pattern with a moving element and a frame counter.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "camemu/media.h"

namespace camemu {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The frame with the given sequence number, valid until the next call. In free-running mode the
  // frames are rendered once up front and served from a small ring without further work.
  virtual std::span<const uint8_t> Frame(uint64_t sequence) = 0;
  virtual const MediaType& Type() const = 0;
};

std::unique_ptr<FrameSource> MakeFrameSource(const MediaType& type, bool freeRunning);

}  // namespace camemu
