#include "common/frame_conversion.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <vector>

#include "common/logger.h"

namespace orvix {
namespace {

// One thread's JPEG decoder and 32-bit scratch pixels, kept from frame to frame.
struct Scratch {
  tjhandle jpeg = nullptr;
  std::vector<uint8_t> bgra;
  ~Scratch() {
    if (jpeg) tjDestroy(jpeg);
  }
};

size_t PackedFrameBytes(const OxFormat& f) {
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  return f.format == OX_FORMAT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

int DecodeJpeg(Scratch& scratch, const uint8_t* frame, size_t size, const OxFormat& f, OX_PIXEL_LAYOUT layout,
               uint8_t* out) {
  if (!scratch.jpeg && !(scratch.jpeg = tjInitDecompress())) {
    OX_ERROR("Cannot start the JPEG decoder");
    return -1;
  }
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(scratch.jpeg, frame, static_cast<unsigned long>(size), &width, &height, &subsampling,
                          &colorspace) != 0 ||
      width != f.width || height != f.height) {
    OX_ERROR("The MJPG frame is not a JPEG of {}x{}", f.width, f.height);
    return -1;
  }
  const int pixels = layout == OX_PIXELS_RGB ? TJPF_RGB : layout == OX_PIXELS_BGR ? TJPF_BGR : TJPF_BGRA;
  if (tjDecompress2(scratch.jpeg, frame, static_cast<unsigned long>(size), out, f.width, 0, f.height, pixels, 0) != 0) {
    OX_ERROR("Cannot decode the MJPG frame: {}", tjGetErrorStr2(scratch.jpeg));
    return -1;
  }
  return 0;
}

// The packed YUV formats to B, G, R, A (libyuv's ARGB in memory).
int YuvToBgra(const uint8_t* frame, const OxFormat& f, uint8_t* bgra) {
  const int w = f.width, h = f.height;
  switch (f.format) {
    case OX_FORMAT_YUY2: return libyuv::YUY2ToARGB(frame, w * 2, bgra, w * 4, w, h);
    case OX_FORMAT_UYVY: return libyuv::UYVYToARGB(frame, w * 2, bgra, w * 4, w, h);
    case OX_FORMAT_NV12: return libyuv::NV12ToARGB(frame, w, frame + static_cast<size_t>(w) * h, w, bgra, w * 4, w, h);
    default: return -1;
  }
}

}  // namespace

int ConvertFrame(const uint8_t* frame, size_t size, const OxFormat& f, OX_PIXEL_LAYOUT layout, uint8_t* out) {
  if (!frame || !out || f.width == 0 || f.height == 0 ||
      (layout != OX_PIXELS_RGB && layout != OX_PIXELS_BGR && layout != OX_PIXELS_BGRA)) {
    OX_ERROR("Invalid frame conversion parameters");
    return -1;
  }
  thread_local Scratch scratch;
  if (f.format == OX_FORMAT_MJPG) return DecodeJpeg(scratch, frame, size, f, layout, out);
  if (f.format != OX_FORMAT_YUY2 && f.format != OX_FORMAT_UYVY && f.format != OX_FORMAT_NV12) {
    OX_ERROR("Frames of format {} cannot be converted", static_cast<int>(f.format));
    return -1;
  }
  if (size < PackedFrameBytes(f)) {
    OX_ERROR("The frame holds {} bytes, its format {}", size, PackedFrameBytes(f));
    return -1;
  }
  const int w = f.width, h = f.height;
  if (layout == OX_PIXELS_BGRA) return YuvToBgra(frame, f, out) == 0 ? 0 : -1;
  scratch.bgra.resize(static_cast<size_t>(w) * h * 4);  // grows once for the largest frame
  if (YuvToBgra(frame, f, scratch.bgra.data()) != 0) return -1;
  // libyuv's RAW is R, G, B in memory, its RGB24 B, G, R.
  const int packed = layout == OX_PIXELS_RGB ? libyuv::ARGBToRAW(scratch.bgra.data(), w * 4, out, w * 3, w, h)
                                             : libyuv::ARGBToRGB24(scratch.bgra.data(), w * 4, out, w * 3, w, h);
  return packed == 0 ? 0 : -1;
}

}  // namespace orvix
