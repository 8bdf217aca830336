#include "frames/test_pattern.h"

#include <algorithm>

#include "frames/digit_font.h"

namespace camemu::frames {
namespace {

constexpr int Even(int value) { return value & ~1; }

constexpr uint64_t Power10(int exponent) { return exponent == 0 ? 1 : 10 * Power10(exponent - 1); }

constexpr int kGlyphAdvance = kGlyphColumns + 1;  // one blank column between digits

}  // namespace

TestPattern::TestPattern(int width, int height)
    : width_(width),
      height_(height),
      cell_(std::max(2, Even(height / 128))),
      boxSide_(std::max(2, Even(height / 8))),
      boxStep_(std::max(2, Even(width / 64))),
      boxPositions_(width > boxSide_ ? uint64_t((width - boxSide_) / boxStep_) + 1 : 1) {}

Rect TestPattern::Bar(int index) const {
  const int x0 = Even(int(int64_t{width_} * index / kBarCount));
  const int x1 = Even(int(int64_t{width_} * (index + 1) / kBarCount));
  return {x0, 0, x1 - x0, height_};
}

Rect TestPattern::GreyStep(int index) const {
  const Rect column = Bar(index);
  const int y0 = Even(height_ * 11 / 16);
  return {column.x, y0, column.width, Even(height_ * 13 / 16) - y0};
}

Rgb TestPattern::GreyStepColour(int index) {
  const auto level = static_cast<uint8_t>(255 * index / (kGreySteps - 1));
  return {level, level, level};
}

Rect TestPattern::CounterPanel() const {
  return {2 * cell_, 2 * cell_, (kDigitCount * kGlyphAdvance + 1) * cell_, (kGlyphRows + 2) * cell_};
}

Rect TestPattern::Counter() const {
  const Rect panel = CounterPanel();
  return {panel.x + cell_, panel.y + cell_, (kDigitCount * kGlyphAdvance - 1) * cell_, kGlyphRows * cell_};
}

Rect TestPattern::DigitCell(int digit, int row, int column) const {
  const Rect counter = Counter();
  return {counter.x + (digit * kGlyphAdvance + column) * cell_, counter.y + row * cell_, cell_, cell_};
}

Rect TestPattern::SceneBox(uint64_t sequence) const {
  const int x = int(sequence % boxPositions_) * boxStep_;
  return {x, Even((height_ - boxSide_) / 2), boxSide_, boxSide_};
}

Rect TestPattern::Box(uint64_t sequence) const { return controls_.Place(SceneBox(sequence), width_, height_); }

uint64_t TestPattern::CounterValue(uint64_t sequence) { return sequence % Power10(kDigitCount); }

void TestPattern::FillScene(const FrameLayout& layout, std::span<uint8_t> frame, Rect rect, Rgb colour) const {
  layout.Fill(frame, controls_.Place(rect, width_, height_), controls_.Apply(colour));
}

void TestPattern::DrawBackground(const FrameLayout& layout, std::span<uint8_t> frame) const {
  for (int i = 0; i < kBarCount; ++i) FillScene(layout, frame, Bar(i), kBarColours[i]);
  for (int i = 0; i < kGreySteps; ++i) FillScene(layout, frame, GreyStep(i), GreyStepColour(i));
  layout.Fill(frame, CounterPanel(), kPanelColour);
}

void TestPattern::DrawMoving(const FrameLayout& layout, std::span<uint8_t> frame, uint64_t sequence) const {
  FillScene(layout, frame, SceneBox(sequence), kBoxColour);
  layout.Fill(frame, Counter(), kPanelColour);
  uint64_t value = CounterValue(sequence);
  for (int digit = kDigitCount - 1; digit >= 0; --digit, value /= 10) {
    for (int row = 0; row < kGlyphRows; ++row) {
      for (int column = 0; column < kGlyphColumns; ++column) {
        if (GlyphPixel(int(value % 10), row, column)) layout.Fill(frame, DigitCell(digit, row, column), kDigitColour);
      }
    }
  }
}

}  // namespace camemu::frames
