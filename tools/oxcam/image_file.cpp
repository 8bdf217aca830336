/*
 * Converts captured frames through the SDK into buffers the caller provides, repacks BGRA into RGB
 * with libyuv, and writes PNG or raw files. Every failure is thrown as ImageError.
 */
#include "image_file.h"

#include <libyuv.h>
#include <png.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>

namespace oxcam {

void Convert(const uint8_t* frame, size_t size, const OxFormat& f, OX_PIXEL_LAYOUT layout, uint8_t* out) {
  // OX_FORMAT_NONE is refused before the SDK is called.
  if (f.format == OX_FORMAT_NONE) throw ImageError("this format cannot be converted; save it with a .raw name");
  // The SDK takes the size as an int, so larger frames are refused before the cast could wrap.
  if (size > static_cast<size_t>(INT_MAX) || OxConvertFrame(frame, static_cast<int>(size), f, layout, out) != 0) {
    throw ImageError("the frame cannot be converted (the SDK's log says why)");
  }
}

std::vector<uint8_t> BgraToRgb(const uint8_t* bgra, int width, int height) {
  // Three bytes per pixel: 640x480 needs 921600 bytes.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  libyuv::ARGBToRAW(bgra, width * 4, rgb.data(), width * 3, width, height);  // RAW is R, G, B in memory
  return rgb;
}

std::vector<uint8_t> ToRgb(const uint8_t* frame, size_t size, const OxFormat& f) {
  std::vector<uint8_t> rgb(static_cast<size_t>(f.width) * f.height * 3);
  // The buffer is sized for RGB, which matches the OX_PIXELS_RGB layout passed to the SDK.
  Convert(frame, size, f, OX_PIXELS_RGB, rgb.data());
  return rgb;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw ImageError("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp to this setjmp. A failed create also leaves info null. Either
  // way the file closes through its unique_ptr when the exception leaves.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ImageError("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  // The rows are packed with a stride of width*3 bytes and no padding.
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
