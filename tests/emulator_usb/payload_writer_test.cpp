// Frames cut into video payloads, read back the way the host's driver reads them.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "camemu/usb/payload_writer.h"

namespace camemu::usb {
namespace {

struct Payload {
  uint8_t flags = 0;
  uint32_t pts = 0;
  uint32_t stc = 0;
  uint16_t sof = 0;
  std::vector<uint8_t> data;
};

// Each payload goes out with a source clock one tick later than the one before.
std::vector<Payload> Drain(PayloadWriter& writer, size_t transferSize, SourceClockReference scr = {}) {
  std::vector<Payload> out;
  std::vector<uint8_t> buffer(transferSize);
  while (size_t n = writer.Next(buffer, scr)) {
    ++scr.stc;
    EXPECT_GE(n, kPayloadHeaderSize);
    EXPECT_EQ(buffer[0], kPayloadHeaderSize);
    Payload p;
    p.flags = buffer[1];
    p.pts = buffer[2] | buffer[3] << 8 | buffer[4] << 16 | uint32_t{buffer[5]} << 24;
    p.stc = buffer[6] | buffer[7] << 8 | buffer[8] << 16 | uint32_t{buffer[9]} << 24;
    p.sof = static_cast<uint16_t>(buffer[10] | buffer[11] << 8);
    p.data.assign(buffer.begin() + kPayloadHeaderSize, buffer.begin() + n);
    out.push_back(std::move(p));
  }
  return out;
}

TEST(PayloadWriter, FramesSplitIntoPayloadsWithHeaders) {
  for (size_t frameSize : {0, 1, 100, 988, 989, 1000, 5000}) {
    std::vector<uint8_t> frame(frameSize);
    std::iota(frame.begin(), frame.end(), uint8_t{0});
    PayloadWriter writer;
    std::vector<uint8_t> joined;
    for (int n = 0; n < 2; ++n) {
      writer.StartFrame(frame, 0x12345678 + n);
      auto payloads = Drain(writer, 1000, {0xFFFFFFFE, 0x0ABC});
      ASSERT_FALSE(payloads.empty());
      EXPECT_EQ(payloads.size(), std::max<size_t>(1, (frameSize + 987) / 988)) << frameSize;
      joined.clear();
      for (size_t i = 0; i < payloads.size(); ++i) {
        const Payload& p = payloads[i];
        EXPECT_EQ(p.flags & kHeaderFid, n % 2) << "frame ID toggles per frame";
        EXPECT_EQ((p.flags & kHeaderEof) != 0, i + 1 == payloads.size()) << "EOF on the last";
        EXPECT_TRUE(p.flags & kHeaderPts);
        EXPECT_TRUE(p.flags & kHeaderScr);
        EXPECT_EQ(p.stc, static_cast<uint32_t>(0xFFFFFFFEu + i)) << "the clock at each payload, wrapping";
        EXPECT_EQ(p.sof, 0x02BC) << "11 bits of frame number";
        EXPECT_TRUE(p.flags & kHeaderEoh);
        EXPECT_EQ(p.pts, 0x12345678u + n);
        joined.insert(joined.end(), p.data.begin(), p.data.end());
      }
      EXPECT_EQ(joined, frame);
      EXPECT_FALSE(writer.InFrame());
    }
  }
}

TEST(PayloadWriter, NothingWithoutAFrameOrRoomForAHeader) {
  PayloadWriter writer;
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(writer.Next(buffer, {}), 0u);
  std::vector<uint8_t> frame(10, 7);
  writer.StartFrame(frame, 0);
  EXPECT_EQ(writer.Next(std::span(buffer).first(kPayloadHeaderSize - 1), {}), 0u);
  EXPECT_TRUE(writer.InFrame());
  writer.Abandon();
  EXPECT_EQ(writer.Next(buffer, {}), 0u);
  // The next frame still toggles the frame ID, so the host sees a new frame.
  writer.StartFrame(frame, 0);
  ASSERT_EQ(writer.Next(buffer, {}), kPayloadHeaderSize + 10);
  EXPECT_EQ(buffer[1] & kHeaderFid, 1);
}

}  // namespace
}  // namespace camemu::usb
