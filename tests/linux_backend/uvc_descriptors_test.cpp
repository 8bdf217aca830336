// Finding the vendor extension unit in raw descriptors, including descriptors that lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "usb_descriptor_builder.h"

namespace {

using usbdesc::Builder;

// Offset of the first descriptor of `type`/`subtype` (class-specific) at or after `from`.
size_t FindDescriptor(const std::vector<uint8_t>& blob, uint8_t type, uint8_t subtype, size_t from = 0) {
  // Steps from descriptor to descriptor by each one's leading length byte, comparing the type byte
  // at +1 and the subtype byte at +2. Matches before `from` are passed over, so a search can start
  // after an earlier descriptor.
  for (size_t at = 0; at < blob.size(); at += blob[at]) {
    if (at >= from && blob[at + 1] == type && blob[at + 2] == subtype) return at;
  }
  // Reaching the end records a non-fatal failure and returns 0, so the test goes on with the first
  // descriptor's offset instead of stopping.
  ADD_FAILURE() << "no such descriptor";
  return 0;
}

// The blob is taken by value, so each case gets its own copy with one byte changed and the shared
// `own` blob stays untouched.
std::vector<uint8_t> WithByte(std::vector<uint8_t> blob, size_t at, uint8_t value) {
  blob[at] = value;
  return blob;
}

TEST(UvcDescriptorsTest, GuidText) {
  EXPECT_EQ(GuidText(kOrvixExtensionUnitGuid), "{6FF33D97-7A1F-4C0D-B2D2-59FB178964C5}");
}

TEST(UvcDescriptorsTest, FindsTheVendorUnitOrNothing) {
  const auto own = usbdesc::OwnCameraDescriptors(3);
  // In UVC, 0x24 is the class-specific interface type and 0x06 the VideoControl extension unit
  // subtype. `xu` is that unit's offset, used below to cut and alter copies of `own`.
  const size_t xu = FindDescriptor(own, 0x24, 0x06);
  // The VideoStreaming interface's MJPEG format descriptor has the extension unit's subtype (6).
  auto streamingLookalike = Builder().Device().Configuration(0, {}).Take();
  // Searching from the first subtype 0x03 descriptor skips the subtype 0x01 header at the start,
  // so this lands on the later header that the lookalike goes after.
  const size_t vsHeader = FindDescriptor(streamingLookalike, 0x24, 0x01, FindDescriptor(streamingLookalike, 0x24, 0x03));
  // 4 leading bytes, the 16-byte GUID and 7 zero bytes make exactly the 27 its length byte
  // declares, so this is a well-formed unit in everything but its place.
  std::vector<uint8_t> mjpeg = {27, 0x24, 0x06, 1};
  mjpeg.insert(mjpeg.end(), kOrvixExtensionUnitGuid.begin(), kOrvixExtensionUnitGuid.end());
  mjpeg.insert(mjpeg.end(), {0, 0, 0, 0, 0, 0, 0});
  // Placed at the header's offset plus 14, inside the streaming interface; a finder that ignored
  // which interface a descriptor sits in would report unit 1 here.
  streamingLookalike.insert(streamingLookalike.begin() + static_cast<long>(vsHeader + 14), mjpeg.begin(), mjpeg.end());

  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    std::optional<uint8_t> interfaceNumber;
    std::optional<uint8_t> expected;
  };
  // Each row gives a blob, an optional interface to search in and the expected unit ID. The
  // damaged rows all expect no unit: xu + 15 ends inside the GUID, a 27-byte unit needs one byte
  // more than xu + 26 leaves, length 19 is below the 4 + 16 bytes needed up to the GUID's end, and
  // a length of 0 or 1 on the subtype 0x02 descriptor ahead breaks the chain of lengths.
  const Case cases[] = {
      {"own camera", own, std::nullopt, 3},
      {"own camera, its interface", own, 0, 3},
      {"own camera, another interface", own, 2, std::nullopt},
      {"after another vendor's unit",
       Builder().Device().Configuration(0, {{3, usbdesc::kOtherVendorGuid}, {4, kOrvixExtensionUnitGuid}}).Take(),
       std::nullopt, 4},
      {"second configuration", Builder().Device().Configuration(0, {}).Configuration(2, {{5, kOrvixExtensionUnitGuid}}).Take(),
       2, 5},
      {"only another vendor's unit", Builder().Device().Configuration(0, {{3, usbdesc::kOtherVendorGuid}}).Take(),
       std::nullopt, std::nullopt},
      {"no extension unit", Builder().Device().Configuration(0, {}).Take(), std::nullopt, std::nullopt},
      {"lookalike in the streaming interface", streamingLookalike, std::nullopt, std::nullopt},
      {"empty", {}, std::nullopt, std::nullopt},
      {"one byte", {9}, std::nullopt, std::nullopt},
      {"cut inside the unit", std::vector<uint8_t>(own.begin(), own.begin() + static_cast<long>(xu + 15)), std::nullopt,
       std::nullopt},
      {"unit longer than the rest", WithByte(std::vector<uint8_t>(own.begin(), own.begin() + static_cast<long>(xu + 26)), xu, 27),
       std::nullopt, std::nullopt},
      {"unit too short for its GUID", WithByte(own, xu, 19), std::nullopt, std::nullopt},
      {"zero length before the unit", WithByte(own, FindDescriptor(own, 0x24, 0x02), 0), std::nullopt, std::nullopt},
      {"length one before the unit", WithByte(own, FindDescriptor(own, 0x24, 0x02), 1), std::nullopt, std::nullopt},
  };
  // Streaming the case name makes a failure point at its row of the table.
  for (const Case& c : cases) {
    EXPECT_EQ(FindExtensionUnitId(c.blob, kOrvixExtensionUnitGuid, c.interfaceNumber), c.expected) << c.what;
  }
}

TEST(UvcDescriptorsTest, ClockFrequencyFromTheVideoControlHeader) {
  // The builder's header declares 6 MHz (0x005B8D80).
  const auto own = usbdesc::OwnCameraDescriptors(3);
  EXPECT_EQ(FindClockFrequency(own, std::nullopt), 6000000u);
  EXPECT_EQ(FindClockFrequency(own, 0), 6000000u);
  EXPECT_EQ(FindClockFrequency(own, 1), std::nullopt) << "interface 1 is the streaming one";
  auto zero = own;
  const size_t header = FindDescriptor(zero, 0x24, 0x01);
  // Bytes 7 to 10 of the UVC VideoControl header hold the 4-byte clock frequency, so zeroing them
  // sets the rate to 0.
  std::fill_n(zero.begin() + static_cast<long>(header + 7), 4, 0);
  EXPECT_EQ(FindClockFrequency(zero, std::nullopt), std::nullopt) << "a zero rate is no rate";
  // Cutting at header + 10 ends the blob one byte inside that field at 7 to 10, so the reader must
  // treat the field as incomplete.
  EXPECT_EQ(FindClockFrequency(std::span(own).first(header + 10), std::nullopt), std::nullopt) << "cut short";
}

TEST(UvcDescriptorsTest, SurvivesMangledDescriptors) {
  const auto own = usbdesc::OwnCameraDescriptors(3);
  // A fixed seed makes the 5000 mangled blobs the same on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 5000; ++round) {
    auto blob = own;
    // One to four bytes are overwritten per round, cycling with round % 4.
    for (int flips = 1 + round % 4; flips > 0; --flips) {
      blob[random() % blob.size()] = static_cast<uint8_t>(random());
    }
    // The size is then cut to a random length from 0 up to the full size, so empty blobs are
    // covered too.
    blob.resize(random() % (blob.size() + 1));
    // Whatever it makes of the bytes, a unit is only ever found where its GUID is.
    FindClockFrequency(blob, std::nullopt);
    if (FindExtensionUnitId(blob, kOrvixExtensionUnitGuid, std::nullopt)) {
      // A found unit must rest on a real copy of the GUID somewhere in the blob; this does not
      // check that the copy is at the unit's own offset.
      EXPECT_NE(std::search(blob.begin(), blob.end(), kOrvixExtensionUnitGuid.begin(), kOrvixExtensionUnitGuid.end()),
                blob.end());
    }
  }
}

}  // namespace
