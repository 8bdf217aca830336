#include "image_file.h"

#include <libyuv.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "command.h"

namespace oxcam {
namespace {

size_t FrameBytes(const OxFormat& f) {
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  return f.format == OX_FORMAT_NV12 ? pixels * 3 / 2 : pixels * 2;
}

std::vector<uint8_t> DecodeJpeg(const uint8_t* frame, size_t size, const OxFormat& f) {
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (!handle || tjDecompressHeader3(handle.get(), frame, static_cast<unsigned long>(size), &width, &height,
                                     &subsampling, &colorspace) != 0 ||
      width != f.width || height != f.height) {
    throw CommandError("the MJPG frame is not a JPEG of the format's size");
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (tjDecompress2(handle.get(), frame, static_cast<unsigned long>(size), rgb.data(), width, 0, height, TJPF_RGB,
                    0) != 0) {
    throw CommandError(std::string("cannot decode the MJPG frame: ") + tjGetErrorStr2(handle.get()));
  }
  return rgb;
}

}  // namespace

std::vector<uint8_t> ToRgb(const uint8_t* frame, size_t size, const OxFormat& f) {
  if (f.format == OX_FORMAT_MJPG) return DecodeJpeg(frame, size, f);
  if (f.format == OX_FORMAT_NONE) throw CommandError("this format cannot be converted; save it with a .raw name");
  if (size < FrameBytes(f)) throw CommandError("the frame is shorter than its format");
  const int w = f.width, h = f.height;
  std::vector<uint8_t> argb(static_cast<size_t>(w) * h * 4);
  int converted = -1;
  switch (f.format) {
    case OX_FORMAT_YUY2: converted = libyuv::YUY2ToARGB(frame, w * 2, argb.data(), w * 4, w, h); break;
    case OX_FORMAT_UYVY: converted = libyuv::UYVYToARGB(frame, w * 2, argb.data(), w * 4, w, h); break;
    case OX_FORMAT_NV12:
      converted = libyuv::NV12ToARGB(frame, w, frame + static_cast<size_t>(w) * h, w, argb.data(), w * 4, w, h);
      break;
    default: break;
  }
  if (converted != 0) throw CommandError("colour conversion failed");
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  libyuv::ARGBToRAW(argb.data(), w * 4, rgb.data(), w * 3, w, h);  // RAW is R, G, B in memory
  return rgb;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw CommandError("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw CommandError("cannot encode " + path);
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
    throw CommandError("cannot write " + path);
  }
}

}  // namespace oxcam
