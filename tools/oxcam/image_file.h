// Turns a captured frame into pixels and picture files; shared by oxcam and oxview.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace oxcam {

// A frame that cannot be converted or a file that cannot be written.
struct ImageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// OxConvertFrame into `out` (the SDK keeps its JPEG decoder from frame to frame, so a stream of
// frames allocates nothing); throws ImageError when the frame cannot be converted.
void Convert(const uint8_t* frame, size_t size, const OxFormat& format, OX_PIXEL_LAYOUT layout, uint8_t* out);

// Converts a frame of `format` to packed RGB (R, G, B per pixel); throws ImageError as above.
std::vector<uint8_t> ToRgb(const uint8_t* frame, size_t size, const OxFormat& format);

// Packed RGB from 32-bit B, G, R, A pixels.
std::vector<uint8_t> BgraToRgb(const uint8_t* bgra, int width, int height);

// Writes 8-bit RGB pixels as a PNG file.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

// Writes bytes as they are (an MJPG frame is a JPEG file).
void WriteRaw(const std::string& path, const uint8_t* data, size_t size);

}  // namespace oxcam
