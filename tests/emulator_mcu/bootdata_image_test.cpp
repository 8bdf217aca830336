// The bootdata images the emulated cameras start from, checked against the header rules.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "bootdata/bootdata_image.h"

namespace camemu::test {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le(const Bytes& b, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint32_t(b.at(at + i)) << (8 * i);
  return value;
}

uint32_t Sum(const Bytes& b, size_t first, size_t count) {
  return std::accumulate(b.begin() + first, b.begin() + first + count, uint32_t{0});
}

// Checks a version-3 header at `at` against its own checksum rules and its content.
void ExpectConsistentHeader(const Bytes& image, size_t at, size_t contentBase) {
  const Bytes h(image.begin() + at, image.begin() + at + kHeaderV3Size);
  EXPECT_EQ(h[0], 3);
  EXPECT_EQ(Le(h, 101, 2), Sum(h, 0, 101) % 65535);
  EXPECT_EQ(Le(h, 123, 2), Sum(h, 0, 122) % 65535);
  const size_t offset = Le(h, 1, 2);
  const size_t length = Le(h, 117, 4);
  EXPECT_EQ(Le(h, 121, 2), Sum(image, contentBase + offset, length) % 65535);
}

void ExpectConsistentRecord(const Bytes& image, size_t at) {
  const Bytes r(image.begin() + at, image.begin() + at + kOspRecordSize);
  EXPECT_EQ(Le(r, 78, 2), Sum(r, 0, 78));
}

TEST(HeaderChecksum, CoversItsByteRanges) {
  Bytes h(kHeaderV3Size, 0xFF);
  EXPECT_EQ(HeaderFixChecksum(h), 101 * 255);
  EXPECT_EQ(HeaderTotalChecksum(h), 122 * 255);
  h[100] = 0;  // last byte of the fixed section
  h[121] = 0;  // last byte of the total; byte 122 (content checksum high byte) is outside
  EXPECT_EQ(HeaderFixChecksum(h), 100 * 255);
  EXPECT_EQ(HeaderTotalChecksum(h), 120 * 255);
}

TEST(PaxiEepromImage, Version3HeaderContentAndProfile) {
  BootdataParams params;
  params.productName = "PAXI-AR0234";
  params.sensorFuseId[0] = 0xAB;
  params.osp.width = 1280;
  const Bytes image = BuildPaxiEepromImage(params);
  ASSERT_EQ(image.size(), kBootdataEepromSize);
  ExpectConsistentHeader(image, 0, 0);
  EXPECT_EQ(Le(image, 1, 2), params.contentOffset);
  EXPECT_EQ(Le(image, 3, 2), 0x0A56u);
  EXPECT_EQ(image[5], 0xAB);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[21])), "PAXI-AR0234");
  EXPECT_EQ(Le(image, 117, 4), params.contentLen);

  const size_t record = params.contentOffset + params.contentLen;
  ExpectConsistentRecord(image, record);
  EXPECT_EQ(Le(image, record + 3, 2), 1280u);
  EXPECT_EQ(image[record + 7], 0x50);
  EXPECT_EQ(image[record + kOspRecordSize], 0xFF);  // erased behind the record
}

TEST(PaxiEepromImage, ProfileBehindContentEndingAtTheSecondDevice) {
  BootdataParams params;
  params.contentLen = 0x10000 - params.contentOffset;
  const Bytes image = BuildPaxiEepromImage(params);
  ExpectConsistentHeader(image, 0, 0);
  ExpectConsistentRecord(image, 0x10000);
}

TEST(PaxiEepromImage, OlderAndErasedImages) {
  BootdataParams params;
  params.rmFwVersion = {3, 4};
  params.vendorFwVersion = 5;
  const Bytes v2 = BuildPaxiEepromImageV2(params);
  ASSERT_EQ(v2.size(), kBootdataEepromSize);
  EXPECT_EQ(v2[0], 2);
  EXPECT_EQ(Le(v2, 1, 2), params.contentOffset);
  EXPECT_EQ((Bytes{v2[67], v2[132], v2[133]}), (Bytes{3, 4, 5}));
  EXPECT_EQ(Le(v2, 138, 4), params.contentLen);
  EXPECT_EQ(Le(v2, 134, 4), Sum(v2, params.contentOffset, params.contentLen));

  const Bytes erased = BuildErasedEepromImage();
  EXPECT_EQ(erased, Bytes(kBootdataEepromSize, 0xFF));
  EXPECT_EQ(Le(erased, 101, 2), 0xFFFFu);  // the erased-header marker
}

TEST(PaxiEepromImage, LayoutsThatDoNotFitAreRefused) {
  BootdataParams overlap;
  overlap.contentOffset = 100;
  EXPECT_THROW(BuildPaxiEepromImage(overlap), std::invalid_argument);
  BootdataParams tooLong;
  tooLong.contentLen = kBootdataEepromSize;
  EXPECT_THROW(BuildPaxiEepromImage(tooLong), std::invalid_argument);
  EXPECT_THROW(BuildPaxiEepromImageV2(tooLong), std::invalid_argument);
  tooLong.contentLen = PaxsFlashLayout::kBootdataMaxLen;
  EXPECT_THROW(BuildPaxsSections(tooLong, {1, 2, 3, 4}), std::invalid_argument);
  EXPECT_THROW(BuildPaxsSections(BootdataParams{}, {1, 2, 3, 4}, 0x10), std::invalid_argument);
}

TEST(PaxsImages, FirmwareFileAndFlash) {
  BootdataParams params;
  params.productName = "PAXS-AR0821";
  const PaxsSections sections = BuildPaxsSections(params, {24, 7, 1, 0}, 0x100);
  const Bytes file = BuildPaxsFirmwareFile(sections, {24, 7, 1, 0});

  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{24, 7, 1, 0}));
  EXPECT_EQ(Le(file, 4, 4), PaxsFlashLayout::kControlAddr);
  EXPECT_EQ(Le(file, 8, 4), 0x100u);
  EXPECT_EQ(Le(file, 12, 4), PaxsFlashLayout::kBootdataAddr);
  EXPECT_EQ(Le(file, 16, 4), sections.bootdata.size());
  ASSERT_EQ(file.size(), 20 + 0x100 + sections.bootdata.size());
  EXPECT_NE(file[0], 3);  // readers fall back to BinInfo
  ExpectConsistentHeader(file, 276, 276);
  ExpectConsistentRecord(file, 276 + PaxsFlashLayout::kOspOffset);

  const Bytes flash = BuildPaxsFlashImage(sections);
  ASSERT_EQ(flash.size(), PaxsFlashLayout::kFlashSize);
  EXPECT_EQ(Bytes(flash.begin() + PaxsFlashLayout::kVersionOffset,
                  flash.begin() + PaxsFlashLayout::kVersionOffset + 4),
            (Bytes{24, 7, 1, 0}));
  EXPECT_EQ(Bytes(flash.begin() + PaxsFlashLayout::kBootdataAddr,
                  flash.begin() + PaxsFlashLayout::kBootdataAddr + sections.bootdata.size()),
            sections.bootdata);
  EXPECT_EQ(flash[0x100], 0xFF);  // erased behind the control section
}

}  // namespace
}  // namespace camemu::test
