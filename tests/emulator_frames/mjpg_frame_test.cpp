#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "colour_bars.h"
#include "frames/frame_counter_reader.h"
#include "frames/frame_source.h"

namespace camemu {
namespace {

struct Decoded {
  int width = 0, height = 0, subsampling = -1;
  std::vector<uint8_t> rgb;
};

Decoded Decode(std::span<const uint8_t> jpeg) {
  Decoded out;
  tjhandle handle = tjInitDecompress();
  int colourspace = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &out.width, &out.height, &out.subsampling,
                          &colourspace) == 0) {
    out.rgb.resize(size_t(out.width) * out.height * 3);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0) != 0) {
      out.rgb.clear();
    }
  }
  tjDestroy(handle);
  return out;
}

TEST(MjpgFrameTest, DecodesToTheBarsAtTheTypeSize) {
  const MediaType type{PixelFormat::MJPG, 1280, 720, 30, 1};
  auto source = MakeFrameSource(type, false);
  const std::span<const uint8_t> jpeg = source->Frame(3);
  ASSERT_GT(jpeg.size(), 0u);
  EXPECT_LE(jpeg.size(), MaxFrameBytes(type));
  const Decoded picture = Decode(jpeg);
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  EXPECT_TRUE(picture.subsampling == TJSAMP_420 || picture.subsampling == TJSAMP_422);
  ASSERT_FALSE(picture.rgb.empty());
  for (size_t bar = 0; bar < test::kBars.size(); ++bar) {
    const uint8_t* pixel = &picture.rgb[(size_t{700} * 1280 + test::BarCentre(1280, int(bar))) * 3];
    SCOPED_TRACE(testing::Message() << "bar " << bar);
    EXPECT_NEAR(pixel[0], test::kBars[bar].r, 12);
    EXPECT_NEAR(pixel[1], test::kBars[bar].g, 12);
    EXPECT_NEAR(pixel[2], test::kBars[bar].b, 12);
  }
}

TEST(MjpgFrameTest, SuccessiveFramesAreDistinctJpegs) {
  const MediaType type{PixelFormat::MJPG, 640, 480, 30, 1};
  auto source = MakeFrameSource(type, false);
  const std::span<const uint8_t> first = source->Frame(0);
  const std::vector<uint8_t> frame0(first.begin(), first.end());
  const std::span<const uint8_t> frame1 = source->Frame(1);
  EXPECT_FALSE(std::equal(frame0.begin(), frame0.end(), frame1.begin(), frame1.end()));
  // Start and end markers: a complete baseline JPEG each time.
  for (std::span<const uint8_t> jpeg : {std::span<const uint8_t>(frame0), frame1}) {
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  }
}

TEST(MjpgFrameTest, CounterReaderRejectsBrokenJpegs) {
  const MediaType type{PixelFormat::MJPG, 640, 480, 30, 1};
  auto source = MakeFrameSource(type, false);
  const std::span<const uint8_t> jpeg = source->Frame(77);
  ASSERT_EQ(ReadFrameCounter(type, jpeg), 77u);
  const std::vector<uint8_t> garbage(jpeg.size(), 0x5A);
  EXPECT_EQ(ReadFrameCounter(type, jpeg.first(jpeg.size() / 2)), std::nullopt);
  EXPECT_EQ(ReadFrameCounter(type, garbage), std::nullopt);
  EXPECT_EQ(ReadFrameCounter(type, {}), std::nullopt);
  // A good JPEG of another size is not this type's frame.
  EXPECT_EQ(ReadFrameCounter(MediaType{PixelFormat::MJPG, 640, 240, 30, 1}, jpeg), std::nullopt);
}

}  // namespace
}  // namespace camemu
