// Turns a captured frame into a picture file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace oxcam {

// Converts a frame of `format` to packed RGB (R, G, B per pixel); throws CommandError when the
// frame is too short for the format or cannot be decoded.
std::vector<uint8_t> ToRgb(const uint8_t* frame, size_t size, const OxFormat& format);

// Writes 8-bit RGB pixels as a PNG file.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

// Writes bytes as they are (an MJPG frame is a JPEG file).
void WriteRaw(const std::string& path, const uint8_t* data, size_t size);

}  // namespace oxcam
