// Produces the frames of one media type: a test pattern with a moving element and a frame counter.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "camemu/media.h"
#include "frames/image_controls.h"

namespace camemu {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The frame with the given sequence number, valid until the next call. In free-running mode the
  // frames are rendered once up front and served from a small ring without further work.
  // Uncompressed frames are exactly MaxFrameBytes long. An MJPG frame has the JPEG's own size, at
  // most MaxFrameBytes, and is empty should the compression fail.
  // Not thread-safe: one caller at a time.
  virtual std::span<const uint8_t> Frame(uint64_t sequence) = 0;
  // The camera's image controls as they stand; frames from the next call on show them. Costs
  // nothing while they stay as they are, one full redraw (a ring of them, free-running) when
  // they change.
  virtual void SetControls(const frames::ImageControls& controls) = 0;
  virtual const MediaType& Type() const = 0;
};

inline constexpr int kMaxFrameDimension = 8192;

// A known format, and a width and height that are even and between 2 and kMaxFrameDimension.
bool IsRenderable(const MediaType& type);

// Never returns null. Throws std::invalid_argument when !IsRenderable(type), and
// std::runtime_error should libturbojpeg fail to start (MJPG).
std::unique_ptr<FrameSource> MakeFrameSource(const MediaType& type, bool freeRunning);

}  // namespace camemu
