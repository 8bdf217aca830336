// Reads the frame counter back out of a frame's pixels, so tests anywhere can tell which frame
// they were handed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "camemu/media.h"

namespace camemu {

// The number the frame's counter shows: the low eight decimal digits of the sequence number it
// was rendered for (the ring index for a free-running source). nullopt when the frame holds no
// readable counter: a type no source renders, a frame shorter than its layout, a JPEG that does
// not decode to the type's size, a picture too small for the counter, cells that form no digit.
std::optional<uint64_t> ReadFrameCounter(const MediaType& type, std::span<const uint8_t> frame);

}  // namespace camemu
