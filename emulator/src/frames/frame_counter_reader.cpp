#include "frames/frame_counter_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "frames/digit_font.h"
#include "frames/frame_source.h"
#include "frames/jpeg_codec.h"
#include "frames/test_pattern.h"

namespace camemu {

using frames::FrameLayout;
using frames::Rect;
using frames::TestPattern;

std::optional<uint64_t> ReadFrameCounter(const MediaType& type, std::span<const uint8_t> frame) {
  if (!IsRenderable(type)) return std::nullopt;
  const FrameLayout layout(type.format, type.width, type.height);
  const TestPattern pattern(type.width, type.height);
  const Rect counter = pattern.Counter();
  if (counter.x + counter.width > type.width || counter.y + counter.height > type.height) return std::nullopt;

  std::vector<uint8_t> decoded;
  if (type.format == PixelFormat::MJPG) {
    decoded.resize(layout.Bytes());
    if (!frames::DecodeJpeg(frame, layout, decoded)) return std::nullopt;
    frame = decoded;
  } else if (frame.size() < layout.Bytes()) {
    return std::nullopt;
  }

  uint64_t value = 0;
  for (int digit = 0; digit < TestPattern::kDigitCount; ++digit) {
    std::array<uint8_t, frames::kGlyphRows> rows{};
    for (int row = 0; row < frames::kGlyphRows; ++row) {
      for (int column = 0; column < frames::kGlyphColumns; ++column) {
        const Rect cell = pattern.DigitCell(digit, row, column);
        const bool lit = layout.Luma(frame, cell.x + cell.width / 2, cell.y + cell.height / 2) >= 128;
        rows[row] |= uint8_t(lit << (frames::kGlyphColumns - 1 - column));
      }
    }
    const auto glyph = std::find(frames::kDigitGlyphs.begin(), frames::kDigitGlyphs.end(), rows);
    if (glyph == frames::kDigitGlyphs.end()) return std::nullopt;
    value = value * 10 + uint64_t(glyph - frames::kDigitGlyphs.begin());
  }
  return value;
}

}  // namespace camemu
