#include "frames/frame_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "colour_bars.h"
#include "frames/frame_counter_reader.h"
#include "frames/free_running_frame_source.h"

namespace camemu {
namespace {

using test::BarCentre;
using test::kBars;

constexpr PixelFormat kAllFormats[] = {PixelFormat::YUY2, PixelFormat::UYVY, PixelFormat::NV12,
                                      PixelFormat::RGB24, PixelFormat::MJPG};

MediaType Type(PixelFormat format, uint16_t width, uint16_t height) { return {format, width, height, 30, 1}; }

struct Yuv {
  int y, u, v;
};

// The layouts written out independently of the renderer's tables.
Yuv PixelYuv(const MediaType& type, std::span<const uint8_t> f, int x, int y) {
  const size_t w = type.width, h = type.height;
  const size_t pair = (y * w + (x & ~1)) * 2;
  switch (type.format) {
    case PixelFormat::YUY2:  // Y0 U Y1 V
      return {f[pair + (x & 1) * 2], f[pair + 1], f[pair + 3]};
    case PixelFormat::UYVY:  // U Y0 V Y1
      return {f[pair + 1 + (x & 1) * 2], f[pair], f[pair + 2]};
    case PixelFormat::NV12: {  // Y plane, then UV pairs at half resolution
      const size_t uv = w * h + (y / 2) * w + (x & ~1);
      return {f[y * w + x], f[uv], f[uv + 1]};
    }
    default:
      ADD_FAILURE() << "not a YUV format";
      return {};
  }
}

TEST(FrameSourceTest, YuvLayoutsHoldTheBarColours) {
  for (PixelFormat format : {PixelFormat::YUY2, PixelFormat::UYVY, PixelFormat::NV12}) {
    const MediaType type = Type(format, 640, 480);
    auto source = MakeFrameSource(type, false);
    const std::span<const uint8_t> frame = source->Frame(0);
    ASSERT_EQ(frame.size(), MaxFrameBytes(type));
    for (size_t bar = 0; bar < kBars.size(); ++bar) {
      const int x = BarCentre(type.width, int(bar));
      for (auto [px, py] : {std::pair{x, 479}, std::pair{x + 1, 478}}) {
        const Yuv got = PixelYuv(type, frame, px, py);
        SCOPED_TRACE(testing::Message() << PixelFormatName(format) << " bar " << bar << " at " << px << "," << py);
        EXPECT_EQ(got.y, kBars[bar].y);
        EXPECT_EQ(got.u, kBars[bar].u);
        EXPECT_EQ(got.v, kBars[bar].v);
      }
    }
  }
}

TEST(FrameSourceTest, Rgb24IsTopDownBgr) {
  const MediaType type = Type(PixelFormat::RGB24, 640, 480);
  auto source = MakeFrameSource(type, false);
  const std::span<const uint8_t> frame = source->Frame(0);
  ASSERT_EQ(frame.size(), size_t{640} * 480 * 3);
  for (size_t bar = 0; bar < kBars.size(); ++bar) {
    const size_t at = (size_t{479} * 640 + BarCentre(640, int(bar)) + 1) * 3;
    EXPECT_EQ(frame[at], kBars[bar].b) << "bar " << bar;
    EXPECT_EQ(frame[at + 1], kBars[bar].g) << "bar " << bar;
    EXPECT_EQ(frame[at + 2], kBars[bar].r) << "bar " << bar;
  }
  // The bars are vertical; the black counter panel at the top left shows the row order. A
  // bottom-up image has the white bar there.
  EXPECT_EQ(frame[(size_t{6} * 640 + 6) * 3], 0);
}

// First and last column of the grey box (Y 126) on the middle row.
std::pair<int, int> BoxSpan(const MediaType& type, std::span<const uint8_t> frame) {
  int first = -1, last = -1;
  for (int x = 0; x < type.width; ++x) {
    if (PixelYuv(type, frame, x, type.height / 2).y != 126) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

TEST(FrameSourceTest, BoxMovesAndLeavesNoTrail) {
  const MediaType type = Type(PixelFormat::YUY2, 640, 480);
  auto source = MakeFrameSource(type, false);
  const auto [first0, last0] = BoxSpan(type, source->Frame(0));
  ASSERT_GE(first0, 0);
  EXPECT_GT(last0 - first0, 20);
  const auto [first1, last1] = BoxSpan(type, source->Frame(1));
  EXPECT_GT(first1, first0);
  EXPECT_EQ(last1 - first1, last0 - first0);
  // Where the box was, the white bar is back.
  EXPECT_EQ(PixelYuv(type, source->Frame(1), first0, type.height / 2).y, kBars[0].y);
}

TEST(FrameSourceTest, PacedFrameDependsOnlyOnItsSequence) {
  // Rendering only what changes must not depend on which frames came before.
  for (PixelFormat format : kAllFormats) {
    SCOPED_TRACE(PixelFormatName(format));
    const MediaType type = Type(format, 320, 240);
    auto walked = MakeFrameSource(type, false);
    for (uint64_t sequence : {0u, 5u, 1u, 37u, 38u, 3u}) {
      const std::span<const uint8_t> got = walked->Frame(sequence);
      const std::vector<uint8_t> copy(got.begin(), got.end());
      auto fresh = MakeFrameSource(type, false);
      const std::span<const uint8_t> want = fresh->Frame(sequence);
      EXPECT_TRUE(std::equal(copy.begin(), copy.end(), want.begin(), want.end())) << "frame " << sequence;
    }
  }
}

TEST(FrameSourceTest, CounterReadsBack) {
  constexpr uint64_t kSequences[] = {0, 1, 10, 12345678, 90000009, 123456789,
                                     std::numeric_limits<uint64_t>::max()};
  for (PixelFormat format : kAllFormats) {
    for (uint16_t height : {240, 720}) {
      const MediaType type = Type(format, uint16_t(height * 4 / 3), height);
      SCOPED_TRACE(testing::Message() << PixelFormatName(format) << " " << type.width << "x" << height);
      auto source = MakeFrameSource(type, false);
      for (uint64_t sequence : kSequences) {
        EXPECT_EQ(ReadFrameCounter(type, source->Frame(sequence)), sequence % 100000000) << "frame " << sequence;
      }
    }
  }
}

TEST(FrameSourceTest, FreeRunningServesPrerenderedRing) {
  for (PixelFormat format : kAllFormats) {
    SCOPED_TRACE(PixelFormatName(format));
    const MediaType type = Type(format, 320, 240);
    auto ring = MakeFrameSource(type, true);
    auto paced = MakeFrameSource(type, false);
    const size_t size = frames::FreeRunningFrameSource::RingSize(type);
    ASSERT_EQ(size, 8u);
    for (uint64_t sequence = 0; sequence < size; ++sequence) {
      const std::span<const uint8_t> frame = ring->Frame(sequence);
      EXPECT_EQ(ring->Frame(sequence + 3 * size).data(), frame.data());
      EXPECT_EQ(ReadFrameCounter(type, frame), sequence);
      const std::span<const uint8_t> want = paced->Frame(sequence);
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), want.begin(), want.end())) << "frame " << sequence;
    }
  }
}

TEST(FrameSourceTest, ControlsTakeEffectAtTheNextFrameAndTheCounterStaysReadable) {
  for (PixelFormat format : kAllFormats) {
    for (bool freeRunning : {false, true}) {
      SCOPED_TRACE(testing::Message() << PixelFormatName(format) << (freeRunning ? " free-running" : " paced"));
      const MediaType type = Type(format, 320, 240);
      auto source = MakeFrameSource(type, freeRunning);
      const std::span<const uint8_t> first = source->Frame(3);
      const std::vector<uint8_t> plain(first.begin(), first.end());

      frames::ImageControls changed;
      changed.brightness = 0.5;
      changed.flip = true;
      changed.zoom = 2;
      source->SetControls(changed);
      const std::span<const uint8_t> shown = source->Frame(3);
      EXPECT_FALSE(std::equal(plain.begin(), plain.end(), shown.begin(), shown.end()));
      EXPECT_EQ(ReadFrameCounter(type, shown), 3u);

      source->SetControls({});
      const std::span<const uint8_t> back = source->Frame(3);
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin(), back.end()));
    }
  }
}

TEST(FrameSourceTest, RingOfHugeFramesStaysSmall) {
  const MediaType huge = Type(PixelFormat::RGB24, 8192, 8192);
  const size_t ring = frames::FreeRunningFrameSource::RingSize(huge);
  EXPECT_GE(ring, 2u);
  EXPECT_LE(ring * MaxFrameBytes(huge), size_t{512} << 20);
}

TEST(FrameSourceTest, RefusesSizesItCannotRender) {
  const MediaType invalid[] = {
      Type(PixelFormat::YUY2, 0, 480),       Type(PixelFormat::YUY2, 640, 0),
      Type(PixelFormat::NV12, 641, 480),     Type(PixelFormat::NV12, 640, 481),
      Type(PixelFormat::MJPG, 65535, 65535), Type(PixelFormat::RGB24, 8194, 2),
      Type(PixelFormat::UYVY, 2, 8194),      Type(static_cast<PixelFormat>(99), 640, 480),
  };
  const std::vector<uint8_t> frame(16);
  for (const MediaType& type : invalid) {
    SCOPED_TRACE(testing::Message() << PixelFormatName(type.format) << " " << type.width << "x" << type.height);
    EXPECT_FALSE(IsRenderable(type));
    EXPECT_THROW(MakeFrameSource(type, false), std::invalid_argument);
    EXPECT_THROW(MakeFrameSource(type, true), std::invalid_argument);
    EXPECT_EQ(ReadFrameCounter(type, frame), std::nullopt);
  }
}

TEST(FrameSourceTest, RendersExtremeSizes) {
  // Smaller than the counter, or one pixel pair thin: clipped, never written outside the frame.
  for (PixelFormat format : kAllFormats) {
    for (auto [width, height] : {std::pair{2, 2}, std::pair{8192, 2}, std::pair{2, 8192}, std::pair{18, 30}}) {
      const MediaType type = Type(format, uint16_t(width), uint16_t(height));
      SCOPED_TRACE(testing::Message() << PixelFormatName(format) << " " << width << "x" << height);
      for (bool freeRunning : {false, true}) {
        auto source = MakeFrameSource(type, freeRunning);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->Type().width, width);
        const std::span<const uint8_t> frame = source->Frame(7);
        if (format == PixelFormat::MJPG) {
          EXPECT_GT(frame.size(), 0u);
          EXPECT_LE(frame.size(), MaxFrameBytes(type));
        } else {
          EXPECT_EQ(frame.size(), MaxFrameBytes(type));
        }
        EXPECT_EQ(ReadFrameCounter(type, frame), std::nullopt);
      }
    }
  }
}

TEST(FrameSourceTest, CounterReaderRejectsShortFrames) {
  const MediaType type = Type(PixelFormat::NV12, 320, 240);
  auto source = MakeFrameSource(type, false);
  const std::span<const uint8_t> frame = source->Frame(42);
  EXPECT_EQ(ReadFrameCounter(type, frame), 42u);
  EXPECT_EQ(ReadFrameCounter(type, frame.first(frame.size() - 1)), std::nullopt);
}

TEST(MediaTest, NamesAndFrameBudgets) {
  struct Case {
    PixelFormat format;
    const char* name;
    size_t bytes;  // at 1920x1080
  };
  const Case cases[] = {
      {PixelFormat::YUY2, "YUY2", 1920 * 1080 * 2}, {PixelFormat::UYVY, "UYVY", 1920 * 1080 * 2},
      {PixelFormat::NV12, "NV12", 1920 * 1080 * 3 / 2}, {PixelFormat::RGB24, "RGB24", 1920 * 1080 * 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelFormatName(c.format), c.name);
    EXPECT_EQ(MaxFrameBytes(Type(c.format, 1920, 1080)), c.bytes);
  }
  EXPECT_EQ(PixelFormatName(PixelFormat::MJPG), "MJPG");
  EXPECT_GE(MaxFrameBytes(Type(PixelFormat::MJPG, 1920, 1080)), size_t{1920} * 1080 * 2);
  EXPECT_EQ(MaxFrameBytes(Type(static_cast<PixelFormat>(99), 1920, 1080)), 0u);
}

}  // namespace
}  // namespace camemu
