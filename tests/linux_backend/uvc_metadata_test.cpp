// Frame times from uvcvideo's metadata buffers: the presentation time in the payload header blocks,
// its 32-bit counter carried on as microseconds, and the times the V4L2 streamer's frames get from
// the metadata node beside their video node.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/uvc_metadata_stream.h"
#include "v4l2_camera_fixture.h"

namespace {

// One block as the driver writes it: receive time (ns, 8 bytes) and USB frame number (2 bytes),
// then the payload header from its length byte on.
void AddBlock(std::vector<uint8_t>& out, std::vector<uint8_t> header) {
  const std::vector<uint8_t> prefix = {1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x12};
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), header.begin(), header.end());
}

TEST(UvcMetadataTest, PresentationTimeOfABuffer) {
  // PTS 0x89ABCDEF, SCR 0x01020304 / SOF 0x0155, as a 12-byte header with PTS and SCR flags.
  const std::vector<uint8_t> withPts = {12, 0x8C, 0xEF, 0xCD, 0xAB, 0x89, 0x04, 0x03, 0x02, 0x01, 0x55, 0x01};
  const std::vector<uint8_t> scrOnly = {8, 0x88, 0x04, 0x03, 0x02, 0x01, 0x55, 0x01};
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> blocks;
    size_t cut;  // bytes taken off the end
    std::optional<uint32_t> pts;
  };
  const std::vector<Case> cases = {
      {"one block", {withPts}, 0, 0x89ABCDEF},
      {"after a block without PTS", {scrOnly, withPts}, 0, 0x89ABCDEF},
      {"no block has one", {scrOnly}, 0, std::nullopt},
      {"empty buffer", {}, 0, std::nullopt},
      {"header cut short", {withPts}, 7, std::nullopt},
      {"length below two", {{1, 0x84, 1, 2, 3, 4}}, 0, std::nullopt},
      {"flag without room for the PTS", {{4, 0x84, 1, 2}}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer;
    for (const auto& block : c.blocks) AddBlock(buffer, block);
    buffer.resize(buffer.size() - c.cut);
    EXPECT_EQ(PresentationTimeOf(buffer), c.pts) << c.name;
  }
  // Garbage in any length never reads past the end.
  std::vector<uint8_t> noise;
  for (int n = 0; n < 300; ++n) {
    noise.push_back(static_cast<uint8_t>(n * 37 + 11));
    PresentationTimeOf(noise);
  }
}

TEST(UvcMetadataTest, PresentationClockCarriesOnPastTheWrap) {
  PresentationClock clock(48'000'000);
  EXPECT_EQ(clock.Microseconds(48'000'000), 1'000'000u);
  EXPECT_EQ(clock.Microseconds(0xFFFFFFF0), 89'478'485u);  // 4294967280 ticks
  // 0x30 ticks later, past the wrap: 4294967344 ticks.
  EXPECT_EQ(clock.Microseconds(0x20), 89'478'486u);
  EXPECT_EQ(clock.Microseconds(0x20 + 48'000'000), 90'478'486u);
  clock.Reset();
  EXPECT_EQ(clock.Microseconds(480), 10u) << "a new stream starts from its first time";
}

// Metadata buffers of the frames a camera on the scripted kernel streams. The camera's
// VideoControl header gives a 6 MHz device clock.
class MetadataStreamTest : public V4L2Camera {
 protected:
  static constexpr uint32_t kClockHz = 6'000'000;

  MetadataStreamTest() {
    tree.AddNode(usbDevice, 1);
    kernel->Add(metadataPath, fakev4l2::MetadataNode());
    Node().metadataNode = metadataPath;
  }

  // A frame whose payload headers carry `pts`, after a header with the clock reference only.
  static fakev4l2::FramePlan Stamped(uint32_t pts) {
    std::vector<uint8_t> blocks;
    AddBlock(blocks, {8, 0x88, 0x04, 0x03, 0x02, 0x01, 0x55, 0x01});
    AddBlock(blocks, {12, 0x8C, static_cast<uint8_t>(pts), static_cast<uint8_t>(pts >> 8),
                      static_cast<uint8_t>(pts >> 16), static_cast<uint8_t>(pts >> 24), 0x04, 0x03, 0x02, 0x01,
                      0x55, 0x01});
    fakev4l2::FramePlan plan;
    plan.metadata = std::move(blocks);
    return plan;
  }

  // Streams with the given frames scripted; the first goes to StartStreaming.
  void Start(std::vector<fakev4l2::FramePlan> frames) {
    Node().frameScript.assign(frames.begin(), frames.end());
    ASSERT_TRUE(Open());
    ASSERT_EQ(streamer->StartStreaming(), 0);
    ASSERT_TRUE(kernel->At(metadataPath).streaming) << "the metadata node streams beside the video node";
  }

  OxFrameMetadata Next() {
    std::vector<uint8_t> frame(64 * 48 * 2);
    int size = static_cast<int>(frame.size());
    OxFrameMetadata metadata;
    EXPECT_EQ(streamer->GetImageWithMetadata(frame.data(), &size, 100, &metadata), OX_CAPTURE_SUCCESS);
    return metadata;
  }

  std::string metadataPath = tree.DevicePath(1);
};

TEST_F(MetadataStreamTest, EachFrameGetsItsOwnPresentationTime) {
  Start({Stamped(kClockHz), Stamped(kClockHz + 200'000), Stamped(kClockHz + 400'000), Stamped(kClockHz + 600'000),
         Stamped(kClockHz + 800'000)});
  const OxFrameMetadata first = Next();
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_TRUE(first.hasDeviceTimestamp);
  EXPECT_EQ(first.deviceTimestampUs, 1'033'333u);

  // Three frames at once: the newest is handed out, with its own time, not the oldest's.
  ASSERT_EQ(kernel->Produce(path, 3), 3);
  kernel->ScriptPolls({{fakev4l2::PollStep::Kind::Produce, 0}});
  const OxFrameMetadata newest = Next();
  EXPECT_EQ(newest.sequence, 4u);
  EXPECT_EQ(newest.droppedFrames, 2u);
  EXPECT_TRUE(newest.hasDeviceTimestamp);
  EXPECT_EQ(newest.deviceTimestampUs, 1'133'333u);
}

TEST_F(MetadataStreamTest, AFrameWithoutUsableHeadersHasNoDeviceTime) {
  fakev4l2::FramePlan missing;  // no metadata buffer comes with the frame
  fakev4l2::FramePlan empty;
  empty.metadata = std::vector<uint8_t>{};
  fakev4l2::FramePlan cut = Stamped(kClockHz + 600'000);
  cut.metadata->resize(cut.metadata->size() - 8);  // the last header ends inside its PTS
  fakev4l2::FramePlan spoiled = Stamped(kClockHz + 800'000);
  spoiled.error = true;  // the driver marks the frame and its metadata buffer
  Start({Stamped(kClockHz), missing, empty, cut, spoiled, Stamped(kClockHz + 1'200'000)});

  for (const char* what : {"no metadata buffer", "empty buffer", "header cut short"}) {
    const OxFrameMetadata metadata = Next();
    EXPECT_FALSE(metadata.hasDeviceTimestamp) << what;
    EXPECT_EQ(metadata.deviceTimestampUs, 0u) << what << ": no earlier frame's time either";
  }
  // The spoiled frame is skipped; the next good one has its time again, on the same clock.
  const OxFrameMetadata good = Next();
  EXPECT_EQ(good.sequence, 5u);
  EXPECT_TRUE(good.hasDeviceTimestamp);
  EXPECT_EQ(good.deviceTimestampUs, 1'200'000u);
}

TEST_F(MetadataStreamTest, TimesRunOnPastTheCounterWrapAndStartAgainWithTheStream) {
  Start({Stamped(0xFFF0'0000), Stamped(0x0010'0000), Stamped(0x0030'0000)});
  // 0xFFF00000 ticks is 715'653'120 us; each step of 0x200000 ticks is 349'525.3 us.
  EXPECT_EQ(Next().deviceTimestampUs, 716'002'645u);
  EXPECT_EQ(Next().deviceTimestampUs, 716'352'170u);

  ASSERT_EQ(streamer->StopStreaming(), 0);
  Node().frameScript = {Stamped(kClockHz), Stamped(2 * kClockHz)};
  ASSERT_EQ(streamer->StartStreaming(), 0);
  const OxFrameMetadata restarted = Next();
  EXPECT_TRUE(restarted.hasDeviceTimestamp);
  EXPECT_EQ(restarted.deviceTimestampUs, 2'000'000u) << "a new stream counts from its own first time";
}

}  // namespace
