// How a pixel format lays a picture out in memory, and the two drawing operations the test
// pattern needs on such a buffer: fill a rectangle with a colour, copy a rectangle between frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "camemu/media.h"

namespace camemu::frames {

// Pixel rectangle. Everything the pattern draws sits on even coordinates with even sizes, so a
// rectangle always covers whole chroma samples of the 4:2:2 and 4:2:0 layouts.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

// A colour or sample value computed in floating point, rounded into 0..255.
uint8_t ToByte(double value);

enum class Component : uint8_t { Y, U, V, R, G, B };

// One plane: the image is tiled with units of unitWidth x unitHeight pixels, each stored as
// unitBytes bytes whose values are the listed components.
struct PlaneLayout {
  int unitWidth = 2;
  int unitHeight = 1;
  int unitBytes = 0;
  std::array<Component, 6> bytes{};
};

class FrameLayout {
 public:
  // The layout a source renders for `type`. MJPG renders planar 4:2:0 with full-range YCbCr, the
  // input of the JPEG encoder; the other formats use BT.601 studio range.
  // Throws std::invalid_argument for a format it does not know.
  FrameLayout(PixelFormat format, int width, int height);
  static bool Supports(PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t Bytes() const { return bytes_; }
  int PlaneCount() const { return planeCount_; }
  size_t PlaneOffset(int plane) const { return offsets_[plane]; }
  int PlaneStride(int plane) const { return strides_[plane]; }

  // Both clip the rectangle to the picture.
  void Fill(std::span<uint8_t> frame, Rect rect, Rgb colour) const;
  void Copy(std::span<uint8_t> dst, std::span<const uint8_t> src, Rect rect) const;
  // Brightness at one pixel: Y for the YUV layouts, G for RGB (enough to tell white from black).
  uint8_t Luma(std::span<const uint8_t> frame, int x, int y) const;

 private:
  template <typename RowFn>
  void ForEachRow(Rect rect, RowFn&& row) const;

  int width_;
  int height_;
  bool fullRange_ = false;
  int planeCount_ = 0;
  std::array<PlaneLayout, 3> planes_{};
  std::array<size_t, 3> offsets_{};
  std::array<int, 3> strides_{};
  size_t bytes_ = 0;
};

}  // namespace camemu::frames
