// Frame times from uvcvideo's metadata buffers: the presentation time in the payload header blocks
// and its 32-bit counter carried on as microseconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/uvc_metadata_stream.h"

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

}  // namespace
