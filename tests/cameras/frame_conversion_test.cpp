// OxConvertFrame: every format to every pixel layout, against the colours the bytes encode
// (BT.601 studio range, as cameras send them), on the emulated cameras' MJPG frames too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "../emulator_frames/colour_bars.h"
#include "emulated_cameras.h"
#include "log_capture.h"

namespace {

using camemu::test::kBars;

// Eight pixels: 16 bytes in YUY2 or UYVY, 12 in NV12; both sides are even, as 4:2:2 and 4:2:0
// subsampling need.
constexpr int kWidth = 4, kHeight = 2;

// A frame of `format` whose every pixel is the YUV colour `bar`.
std::vector<uint8_t> SolidFrame(OX_IMAGE_FORMAT format, const camemu::test::BarColour& bar) {
  const auto y = static_cast<uint8_t>(bar.y), u = static_cast<uint8_t>(bar.u), v = static_cast<uint8_t>(bar.v);
  std::vector<uint8_t> frame;
  // Each four-byte group holds two pixels sharing one U and one V, so four groups cover the frame;
  // the two packed formats differ only in byte order. For NV12 this loop adds nothing.
  for (int i = 0; i < kWidth * kHeight / 2; ++i) {
    if (format == OX_FORMAT_YUY2) frame.insert(frame.end(), {y, u, y, v});
    if (format == OX_FORMAT_UYVY) frame.insert(frame.end(), {u, y, v, y});
  }
  if (format == OX_FORMAT_NV12) {
    // NV12 is a full Y plane of 8 bytes, then one interleaved U,V pair per 2x2 block: 8 / 4 = 2
    // pairs, 12 bytes in all.
    frame.assign(kWidth * kHeight, y);
    for (int i = 0; i < kWidth * kHeight / 4; ++i) frame.insert(frame.end(), {u, v});
  }
  return frame;
}

// Channel values within the rounding of an 8-bit conversion.
bool Near(const uint8_t* pixel, std::array<int, 3> want) {
  for (size_t i = 0; i < 3; ++i) {
    // Up to 6 off per channel passes, for rounding in the conversion and in the bar values.
    if (std::abs(pixel[i] - want[i]) > 6) return false;
  }
  return true;
}

TEST(FrameConversion, EveryFormatToEveryLayoutGivesTheColourItEncodes) {
  for (const OX_IMAGE_FORMAT format : {OX_FORMAT_YUY2, OX_FORMAT_UYVY, OX_FORMAT_NV12}) {
    for (const auto& bar : kBars) {
      SCOPED_TRACE(testing::Message() << "format " << format << " rgb " << bar.r << "," << bar.g << "," << bar.b);
      const auto frame = SolidFrame(format, bar);
      const OxFormat f{0, kWidth, kHeight, 30, format};
      // RGB and BGR take 3 bytes a pixel, BGRA 4.
      std::vector<uint8_t> rgb(kWidth * kHeight * 3), bgr(rgb.size()), bgra(kWidth * kHeight * 4);
      ASSERT_EQ(OxConvertFrame(frame.data(), static_cast<int>(frame.size()), f, OX_PIXELS_RGB, rgb.data()), 0);
      ASSERT_EQ(OxConvertFrame(frame.data(), static_cast<int>(frame.size()), f, OX_PIXELS_BGR, bgr.data()), 0);
      ASSERT_EQ(OxConvertFrame(frame.data(), static_cast<int>(frame.size()), f, OX_PIXELS_BGRA, bgra.data()), 0);
      for (int p = 0; p < kWidth * kHeight; ++p) {
        EXPECT_TRUE(Near(&rgb[p * 3], {bar.r, bar.g, bar.b})) << "pixel " << p;
        EXPECT_TRUE(Near(&bgr[p * 3], {bar.b, bar.g, bar.r})) << "pixel " << p;
        // Near reads only the first three bytes of a BGRA pixel; the alpha byte is checked on its
        // own as fully opaque.
        EXPECT_TRUE(Near(&bgra[p * 4], {bar.b, bar.g, bar.r})) << "pixel " << p;
        EXPECT_EQ(bgra[p * 4 + 3], 255);
      }
    }
  }
}

TEST(FrameConversion, WhatCannotBeConvertedIsRefusedAndSaidWhy) {
  const auto frame = SolidFrame(OX_FORMAT_YUY2, kBars[0]);
  // Filled with 7 so the last check can show that no refused call wrote anything.
  std::vector<uint8_t> out(kWidth * kHeight * 4, 7);
  struct Case {
    const uint8_t* frame;
    int size;
    OxFormat format;
    OX_PIXEL_LAYOUT layout;
    const char* message;
  };
  // Begins with the bytes a JPEG starts with and is zero after, so it is refused while decoding
  // rather than at a first glance.
  const uint8_t garbage[64] = {0xFF, 0xD8, 0x00};
  const Case cases[] = {
      {frame.data(), static_cast<int>(frame.size()) - 1, {0, kWidth, kHeight, 30, OX_FORMAT_YUY2}, OX_PIXELS_RGB,
       "The frame holds 15 bytes, its format 16"},
      {frame.data(), static_cast<int>(frame.size()), {0, kWidth, kHeight, 30, OX_FORMAT_NONE}, OX_PIXELS_RGB,
       "Frames of format 0 cannot be converted"},
      {garbage, sizeof garbage, {0, kWidth, kHeight, 30, OX_FORMAT_MJPG}, OX_PIXELS_BGR, "The MJPG frame is not a JPEG of 4x2"},
      {nullptr, 16, {0, kWidth, kHeight, 30, OX_FORMAT_YUY2}, OX_PIXELS_RGB, "Invalid frame conversion parameters"},
      {frame.data(), static_cast<int>(frame.size()), {0, kWidth, kHeight, 30, OX_FORMAT_YUY2},
       static_cast<OX_PIXEL_LAYOUT>(9), "Invalid frame conversion parameters"},
      {frame.data(), -1, {0, kWidth, kHeight, 30, OX_FORMAT_YUY2}, OX_PIXELS_RGB, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "negative size");
    LogCapture log;
    EXPECT_EQ(OxConvertFrame(c.frame, c.size, c.format, c.layout, out.data()), -1);
    if (c.message) {
      EXPECT_TRUE(log.Contains(c.message));
    }
  }
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 7; }));  // nothing written
}

using FrameConversionOfCameras = EmulatedCameras;

// The MJPG frames of the plain camera, decoded: the test pattern's first bar is white, its
// sixth red, in the order each layout asks for.
TEST_F(FrameConversionOfCameras, MjpgFramesDecodeToTheTestPattern) {
  auto camera = Camera(kUvc);
  std::vector<OxFormat> formats;
  ASSERT_EQ(OxGetFormatList(camera, formats), 0);
  const auto mjpg = std::find_if(formats.begin(), formats.end(), [](const OxFormat& f) { return f.format == OX_FORMAT_MJPG; });
  ASSERT_NE(mjpg, formats.end());
  ASSERT_EQ(OxSetFormat(camera, *mjpg), 0);
  ASSERT_EQ(OxStartStreaming(camera), 0);
  // Twice the pixel count is room enough for the JPEG; `size` goes in as that room and comes back
  // as the frame's real length, which is what the conversion is given.
  std::vector<uint8_t> frame(size_t{mjpg->width} * mjpg->height * 2);
  int size = static_cast<int>(frame.size());
  ASSERT_EQ(OxGetImage(camera, frame.data(), &size, 2000), OX_CAPTURE_SUCCESS);
  OxStopStreaming(camera);
  std::vector<uint8_t> rgb(size_t{mjpg->width} * mjpg->height * 3), bgr(rgb.size());
  ASSERT_EQ(OxConvertFrame(frame.data(), size, *mjpg, OX_PIXELS_RGB, rgb.data()), 0);
  ASSERT_EQ(OxConvertFrame(frame.data(), size, *mjpg, OX_PIXELS_BGR, bgr.data()), 0);
  // Pixel index of the start of the row five eighths of the way down: for a 640x480 format, 480 *
  // 5 / 8 = 300, so 300 * 640.
  const size_t row = size_t{mjpg->height} * 5 / 8 * mjpg->width;  // below the counter, beside the moving box
  // Bar 5 counted from zero is the sixth, red; the pixel index times 3 gives its byte offset in
  // RGB and BGR alike.
  const size_t red = (row + camemu::test::BarCentre(mjpg->width, 5)) * 3;
  EXPECT_TRUE(Near(&rgb[red], {255, 0, 0}));
  EXPECT_TRUE(Near(&bgr[red], {0, 0, 255}));
  const size_t white = (row + camemu::test::BarCentre(mjpg->width, 0)) * 3;
  EXPECT_TRUE(Near(&rgb[white], {255, 255, 255}));
}

}  // namespace
