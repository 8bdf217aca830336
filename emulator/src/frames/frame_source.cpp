#include "frames/frame_source.h"

#include <stdexcept>
#include <string>

#include "frames/frame_layout.h"
#include "frames/free_running_frame_source.h"
#include "frames/paced_frame_source.h"

namespace camemu {
namespace {

bool ValidDimension(int value) { return value >= 2 && value <= kMaxFrameDimension && value % 2 == 0; }

}  // namespace

bool IsRenderable(const MediaType& type) {
  return frames::FrameLayout::Supports(type.format) && ValidDimension(type.width) && ValidDimension(type.height);
}

std::unique_ptr<FrameSource> MakeFrameSource(const MediaType& type, bool freeRunning) {
  if (!IsRenderable(type)) {
    throw std::invalid_argument("frame source: cannot render " + std::string(PixelFormatName(type.format)) + " " +
                                std::to_string(type.width) + "x" + std::to_string(type.height));
  }
  if (freeRunning) return std::make_unique<frames::FreeRunningFrameSource>(type);
  return std::make_unique<frames::PacedFrameSource>(type);
}

}  // namespace camemu
