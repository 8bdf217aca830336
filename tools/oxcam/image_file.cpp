#include "image_file.h"

#include <libyuv.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace oxcam {
namespace {

size_t FrameBytes(const OxFormat& f) {
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  return f.format == OX_FORMAT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

}  // namespace

FrameConverter::FrameConverter() : jpeg_(nullptr) {}

FrameConverter::~FrameConverter() {
  if (jpeg_) tjDestroy(jpeg_);
}

void FrameConverter::ToBgra(const uint8_t* frame, size_t size, const OxFormat& f, uint8_t* bgra) {
  const int w = f.width, h = f.height;
  if (f.format == OX_FORMAT_MJPG) {
    if (!jpeg_ && !(jpeg_ = tjInitDecompress())) throw ImageError("cannot start the JPEG decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(jpeg_, frame, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        width != w || height != h) {
      throw ImageError("the MJPG frame is not a JPEG of the format's size");
    }
    if (tjDecompress2(jpeg_, frame, static_cast<unsigned long>(size), bgra, w, 0, h, TJPF_BGRA, 0) != 0) {
      throw ImageError(std::string("cannot decode the MJPG frame: ") + tjGetErrorStr2(jpeg_));
    }
    return;
  }
  if (f.format == OX_FORMAT_NONE) throw ImageError("this format cannot be converted; save it with a .raw name");
  if (size < FrameBytes(f)) throw ImageError("the frame is shorter than its format");
  int converted = -1;
  switch (f.format) {  // libyuv's ARGB is B, G, R, A in memory
    case OX_FORMAT_YUY2: converted = libyuv::YUY2ToARGB(frame, w * 2, bgra, w * 4, w, h); break;
    case OX_FORMAT_UYVY: converted = libyuv::UYVYToARGB(frame, w * 2, bgra, w * 4, w, h); break;
    case OX_FORMAT_NV12:
      converted = libyuv::NV12ToARGB(frame, w, frame + static_cast<size_t>(w) * h, w, bgra, w * 4, w, h);
      break;
    default: break;
  }
  if (converted != 0) throw ImageError("colour conversion failed");
}

std::vector<uint8_t> BgraToRgb(const uint8_t* bgra, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  libyuv::ARGBToRAW(bgra, width * 4, rgb.data(), width * 3, width, height);  // RAW is R, G, B in memory
  return rgb;
}

std::vector<uint8_t> ToRgb(const uint8_t* frame, size_t size, const OxFormat& f) {
  std::vector<uint8_t> bgra(static_cast<size_t>(f.width) * f.height * 4);
  FrameConverter().ToBgra(frame, size, f, bgra.data());
  return BgraToRgb(bgra.data(), f.width, f.height);
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw ImageError("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ImageError("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void WriteRaw(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  if (!out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size))) {
    throw ImageError("cannot write " + path);
  }
}

}  // namespace oxcam
