#include "frames/frame_layout.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace camemu::frames {
namespace {

using C = Component;

struct FormatLayout {
  PixelFormat format;
  bool fullRange;
  int planeCount;
  std::array<PlaneLayout, 3> planes;
};

constexpr FormatLayout kLayouts[] = {
    {PixelFormat::YUY2, false, 1, {{{2, 1, 4, {C::Y, C::U, C::Y, C::V}}}}},
    {PixelFormat::UYVY, false, 1, {{{2, 1, 4, {C::U, C::Y, C::V, C::Y}}}}},
    {PixelFormat::RGB24, false, 1, {{{2, 1, 6, {C::B, C::G, C::R, C::B, C::G, C::R}}}}},
    {PixelFormat::NV12, false, 2, {{{2, 1, 2, {C::Y, C::Y}}, {2, 2, 2, {C::U, C::V}}}}},
    {PixelFormat::MJPG, true, 3, {{{2, 1, 2, {C::Y, C::Y}}, {2, 2, 1, {C::U}}, {2, 2, 1, {C::V}}}}},
};

const FormatLayout* FindLayout(PixelFormat format) {
  auto it = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                         [format](const FormatLayout& l) { return l.format == format; });
  return it == std::end(kLayouts) ? nullptr : it;
}

// BT.601: studio range (Y 16-235, chroma 16-240) for the UVC formats, full range as JFIF wants.
std::array<uint8_t, 6> Components(Rgb c, bool fullRange) {
  const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  const double cb = (c.b - y) / 1.772;
  const double cr = (c.r - y) / 1.402;
  const double lumaScale = fullRange ? 1.0 : 219.0 / 255.0;
  const double chromaScale = fullRange ? 1.0 : 224.0 / 255.0;
  const double lumaOffset = fullRange ? 0.0 : 16.0;
  std::array<uint8_t, 6> out{};
  out[static_cast<int>(C::Y)] = ToByte(lumaOffset + y * lumaScale);
  out[static_cast<int>(C::U)] = ToByte(128.0 + cb * chromaScale);
  out[static_cast<int>(C::V)] = ToByte(128.0 + cr * chromaScale);
  out[static_cast<int>(C::R)] = c.r;
  out[static_cast<int>(C::G)] = c.g;
  out[static_cast<int>(C::B)] = c.b;
  return out;
}

}  // namespace

uint8_t ToByte(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

bool FrameLayout::Supports(PixelFormat format) { return FindLayout(format) != nullptr; }

FrameLayout::FrameLayout(PixelFormat format, int width, int height) : width_(width), height_(height) {
  const FormatLayout* it = FindLayout(format);
  if (!it) throw std::invalid_argument("no frame layout for this pixel format");
  fullRange_ = it->fullRange;
  planeCount_ = it->planeCount;
  planes_ = it->planes;
  for (int p = 0; p < planeCount_; ++p) {
    const PlaneLayout& plane = planes_[p];
    offsets_[p] = bytes_;
    strides_[p] = width / plane.unitWidth * plane.unitBytes;
    bytes_ += size_t(strides_[p]) * size_t(height / plane.unitHeight);
  }
}

template <typename RowFn>
void FrameLayout::ForEachRow(Rect rect, RowFn&& row) const {
  const int x0 = std::clamp(rect.x, 0, width_);
  const int x1 = std::clamp(rect.x + rect.width, x0, width_);
  const int y0 = std::clamp(rect.y, 0, height_);
  const int y1 = std::clamp(rect.y + rect.height, y0, height_);
  for (int p = 0; p < planeCount_; ++p) {
    const PlaneLayout& plane = planes_[p];
    assert(x0 % plane.unitWidth == 0 && x1 % plane.unitWidth == 0);
    assert(y0 % plane.unitHeight == 0 && y1 % plane.unitHeight == 0);
    const int ux0 = x0 / plane.unitWidth;
    const size_t rowBytes = size_t(x1 / plane.unitWidth - ux0) * plane.unitBytes;
    if (rowBytes == 0) continue;
    const int uy0 = y0 / plane.unitHeight;
    const int uy1 = y1 / plane.unitHeight;
    for (int uy = uy0; uy < uy1; ++uy) {
      row(p, offsets_[p] + size_t(uy) * strides_[p] + size_t(ux0) * plane.unitBytes, rowBytes, uy - uy0);
    }
  }
}

void FrameLayout::Fill(std::span<uint8_t> frame, Rect rect, Rgb colour) const {
  assert(frame.size() >= bytes_);
  const std::array<uint8_t, 6> values = Components(colour, fullRange_);
  std::array<size_t, 3> firstRow{};
  ForEachRow(rect, [&](int p, size_t offset, size_t rowBytes, int index) {
    uint8_t* dst = frame.data() + offset;
    if (index > 0) {
      std::memcpy(dst, frame.data() + firstRow[p], rowBytes);
      return;
    }
    firstRow[p] = offset;
    const PlaneLayout& plane = planes_[p];
    for (size_t i = 0; i < rowBytes; ++i) dst[i] = values[static_cast<int>(plane.bytes[i % plane.unitBytes])];
  });
}

void FrameLayout::Copy(std::span<uint8_t> dst, std::span<const uint8_t> src, Rect rect) const {
  assert(dst.size() >= bytes_ && src.size() >= bytes_);
  ForEachRow(rect, [&](int, size_t offset, size_t rowBytes, int) {
    std::memcpy(dst.data() + offset, src.data() + offset, rowBytes);
  });
}

uint8_t FrameLayout::Luma(std::span<const uint8_t> frame, int x, int y) const {
  assert(frame.size() >= bytes_ && x >= 0 && x < width_ && y >= 0 && y < height_);
  const PlaneLayout& plane = planes_[0];
  const size_t unit = offsets_[0] + size_t(y / plane.unitHeight) * strides_[0] +
                      size_t(x / plane.unitWidth) * plane.unitBytes;
  int wanted = x % plane.unitWidth;
  for (int i = 0; i < plane.unitBytes; ++i) {
    if ((plane.bytes[i] == C::Y || plane.bytes[i] == C::G) && wanted-- == 0) return frame[unit + i];
  }
  return 0;
}

}  // namespace camemu::frames
