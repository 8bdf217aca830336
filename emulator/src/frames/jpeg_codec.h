// libturbojpeg for the MJPG frames: compress the planar 4:2:0 picture the MJPG layout renders,
// and decode such a frame back into that layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "frames/frame_layout.h"

namespace camemu::frames {

class JpegEncoder {
 public:
  JpegEncoder();  // throws std::runtime_error when libturbojpeg cannot start

  // Compresses the frame into `out` and returns the JPEG's size; 0 when it does not fit.
  size_t Encode(const FrameLayout& layout, std::span<const uint8_t> planar, std::span<uint8_t> out);

 private:
  struct Destroy {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Destroy> handle_;
};

// False when `jpeg` is not a 4:2:0 JPEG of the layout's size that decodes cleanly.
bool DecodeJpeg(std::span<const uint8_t> jpeg, const FrameLayout& layout, std::span<uint8_t> planar);

}  // namespace camemu::frames
