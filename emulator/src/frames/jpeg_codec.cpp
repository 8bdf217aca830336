#include "frames/jpeg_codec.h"

#include <turbojpeg.h>

#include <array>
#include <cassert>
#include <stdexcept>

namespace camemu::frames {
namespace {

constexpr int kQuality = 85;

template <typename Byte>
std::array<Byte*, 3> Planes(const FrameLayout& layout, std::span<Byte> frame) {
  assert(layout.PlaneCount() == 3 && frame.size() >= layout.Bytes());
  std::array<Byte*, 3> planes{};
  for (int p = 0; p < 3; ++p) planes[p] = frame.data() + layout.PlaneOffset(p);
  return planes;
}

std::array<int, 3> Strides(const FrameLayout& layout) {
  return {layout.PlaneStride(0), layout.PlaneStride(1), layout.PlaneStride(2)};
}

}  // namespace

void JpegEncoder::Destroy::operator()(void* handle) const { tjDestroy(handle); }

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {
  if (!handle_) throw std::runtime_error("libturbojpeg: cannot create a compressor");
}

size_t JpegEncoder::Encode(const FrameLayout& layout, std::span<const uint8_t> planar, std::span<uint8_t> out) {
  std::array<const uint8_t*, 3> planes = Planes(layout, planar);
  const std::array<int, 3> strides = Strides(layout);
  unsigned char* buffer = out.data();
  unsigned long size = out.size();
  // NOREALLOC: the library writes into our buffer and fails instead of growing it.
  if (tjCompressFromYUVPlanes(handle_.get(), planes.data(), layout.Width(), strides.data(), layout.Height(),
                              TJSAMP_420, &buffer, &size, kQuality, TJFLAG_NOREALLOC) != 0) {
    return 0;
  }
  return size;
}

bool DecodeJpeg(std::span<const uint8_t> jpeg, const FrameLayout& layout, std::span<uint8_t> planar) {
  std::unique_ptr<void, void (*)(void*)> handle(tjInitDecompress(), [](void* h) { tjDestroy(h); });
  if (!handle || jpeg.empty()) return false;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) != 0 ||
      width != layout.Width() || height != layout.Height() || subsampling != TJSAMP_420) {
    return false;
  }
  std::array<uint8_t*, 3> planes = Planes(layout, planar);
  std::array<int, 3> strides = Strides(layout);
  return tjDecompressToYUVPlanes(handle.get(), jpeg.data(), jpeg.size(), planes.data(), width, strides.data(),
                                 height, TJFLAG_STOPONWARNING) == 0;
}

}  // namespace camemu::frames
