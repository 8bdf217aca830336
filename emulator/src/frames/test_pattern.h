// The picture every frame source shows, at one frame size: eight colour bars, a band of grey
// steps across the lower bars, a black panel at the top left holding the frame counter in white
// digits, and a grey box that moves along the middle of the picture with the sequence number.
// Only the counter and the box change per frame. The image controls act on the bars, the steps
// and the box, the scene the sensor sees; the counter panel is an overlay they leave alone, so the
// counter reads back whatever the controls say.
#pragma once

#include <cstdint>
#include <span>

#include "frames/frame_layout.h"
#include "frames/image_controls.h"

namespace camemu::frames {

class TestPattern {
 public:
  static constexpr int kBarCount = 8;
  static constexpr int kDigitCount = 8;
  static constexpr int kGreySteps = kBarCount;  // one under each bar
  // 100% bars: white, yellow, cyan, green, magenta, red, blue, black.
  static constexpr Rgb kBarColours[kBarCount] = {
      {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
      {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
  };
  static constexpr Rgb kPanelColour{0, 0, 0};
  static constexpr Rgb kDigitColour{255, 255, 255};
  static constexpr Rgb kBoxColour{128, 128, 128};

  TestPattern(int width, int height);

  void SetControls(const ImageControls& controls) { controls_ = controls; }
  const ImageControls& Controls() const { return controls_; }

  // Scene elements, in the scene's own coordinates.
  Rect Bar(int index) const;
  Rect GreyStep(int index) const;  // black to white, left to right
  static Rgb GreyStepColour(int index);
  Rect CounterPanel() const;
  // The area of the digits: repainted whole each frame, on top of the box should they meet.
  Rect Counter() const;
  Rect DigitCell(int digit, int row, int column) const;
  // Where the box of that frame shows in the picture, after the view of the controls.
  Rect Box(uint64_t sequence) const;
  // The number the counter shows: the low decimal digits of the sequence number.
  static uint64_t CounterValue(uint64_t sequence);

  void DrawBackground(const FrameLayout& layout, std::span<uint8_t> frame) const;
  void DrawMoving(const FrameLayout& layout, std::span<uint8_t> frame, uint64_t sequence) const;

 private:
  Rect SceneBox(uint64_t sequence) const;
  void FillScene(const FrameLayout& layout, std::span<uint8_t> frame, Rect rect, Rgb colour) const;

  int width_;
  int height_;
  ImageControls controls_;
  int cell_;       // size of one glyph pixel
  int boxSide_;
  int boxStep_;    // horizontal move per frame
  uint64_t boxPositions_;
};

}  // namespace camemu::frames
