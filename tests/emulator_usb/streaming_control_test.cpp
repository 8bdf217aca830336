// The probe/commit control: its wire form and the device's side of the negotiation.
#include <gtest/gtest.h>

#include "camemu/usb/streaming_control.h"
#include "camemu/usb/usb_descriptors.h"

namespace camemu::usb {
namespace {

const std::vector<MediaType> kTypes = {
    {PixelFormat::YUY2, 640, 480, 30, 1},  {PixelFormat::YUY2, 640, 480, 15, 1},
    {PixelFormat::YUY2, 1280, 720, 30, 1}, {PixelFormat::MJPG, 1920, 1080, 30, 1},
    {PixelFormat::YUY2, 640, 480, 60, 1},
};

TEST(StreamingControl, WireFormRoundTrips) {
  StreamingControl c{0x0001, 2, 3, 333333, 4, 5, 6, 7, 8, 614400, 16384, 48000000, 3, 1, 1, 2};
  std::array<uint8_t, kStreamingControlSize> bytes{};
  EncodeStreamingControl(c, bytes);
  // Little-endian fields at their offsets.
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 3);
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16, 333333);
  EXPECT_EQ(bytes[18] | bytes[19] << 8 | bytes[20] << 16, 614400);
  EXPECT_EQ(bytes[22] | bytes[23] << 8, 16384);
  EXPECT_EQ(bytes[30], 3);
  EXPECT_EQ(bytes[33], 2);
  EXPECT_EQ(DecodeStreamingControl(bytes), c);

  // The UVC 1.0 form stops before dwClockFrequency.
  auto shortForm = DecodeStreamingControl(std::span(bytes).first(kStreamingControlSizeV10));
  ASSERT_TRUE(shortForm);
  EXPECT_EQ(shortForm->maxPayloadTransferSize, 16384u);
  EXPECT_EQ(shortForm->clockFrequency, 0u);
  for (size_t size : {0, 1, 25, 27, 33, 35, 48}) {
    std::vector<uint8_t> wrong(size);
    EXPECT_FALSE(DecodeStreamingControl(wrong)) << size;
  }
}

TEST(StreamingControl, EncodingIntoShortBuffersWritesOnlyWhatFits) {
  std::array<uint8_t, 4> out{};
  EncodeStreamingControl({0x0102, 7, 8}, out);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{0x02, 0x01, 7, 8}));
}

TEST(StreamingControl, NegotiationPicksWhatTheDeviceHas) {
  VideoFormats formats(kTypes);
  struct Case {
    uint8_t format, frame;
    uint32_t interval;
    uint8_t wantFormat, wantFrame;
    uint32_t wantInterval;
    size_t mediaType;
  } cases[] = {
      {0, 0, 0, 1, 1, 333333, 0},         // nothing asked: the first format's first frame
      {1, 1, 666666, 1, 1, 666666, 1},    // an interval the frame has
      {1, 1, 600000, 1, 1, 666666, 1},    // nearest
      {1, 1, 100000, 1, 1, 166666, 4},    // faster than any: the fastest
      {1, 2, 0, 1, 2, 333333, 2},
      {2, 1, 1, 2, 1, 333333, 3},
  };
  for (const Case& c : cases) {
    StreamingControl proposal;
    proposal.formatIndex = c.format;
    proposal.frameIndex = c.frame;
    proposal.frameInterval = c.interval;
    auto answer = Negotiate(formats, proposal);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->formatIndex, c.wantFormat);
    EXPECT_EQ(answer->frameIndex, c.wantFrame);
    EXPECT_EQ(answer->frameInterval, c.wantInterval);
    EXPECT_EQ(answer->maxPayloadTransferSize, kMaxPayloadTransferSize);
    EXPECT_EQ(answer->maxVideoFrameSize, MaxFrameBytes(kTypes[c.mediaType]));
    EXPECT_EQ(formats.Resolve(c.format, c.frame, c.interval)->mediaType, c.mediaType);
  }
  for (auto [format, frame] : {std::pair{3, 1}, {1, 3}, {2, 2}, {255, 255}}) {
    StreamingControl proposal;
    proposal.formatIndex = static_cast<uint8_t>(format);
    proposal.frameIndex = static_cast<uint8_t>(frame);
    EXPECT_FALSE(Negotiate(formats, proposal)) << format << "/" << frame;
  }
  EXPECT_FALSE(Negotiate(VideoFormats({}), {}));
  EXPECT_EQ(DefaultStreamingControl(formats).frameInterval, 333333u);
}

TEST(StreamingControl, FrameIntervalsOfOddRates) {
  EXPECT_EQ(FrameInterval(30, 1), 333333u);
  EXPECT_EQ(FrameInterval(30000, 1001), 333666u);
  EXPECT_EQ(FrameInterval(0, 1), UINT32_MAX);
  EXPECT_EQ(FrameInterval(1, 0xFFFFFFFF), UINT32_MAX);
}

}  // namespace
}  // namespace camemu::usb
