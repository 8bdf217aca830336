// Pure encodings and tables: fixed-point forms, code lists, firmware versions, identity maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/ap1302_maps.h"
#include "protocol/firmware_version.h"
#include "protocol/fixed_point.h"

namespace {

namespace fx = orvix::fixed;

struct FixedCase {
  const char* form;
  uint16_t (*encode)(double);
  double (*decode)(uint16_t);
  double value;
  uint16_t word;
  double decoded;  // what the word reads back as
};

// Offset forms with their offsets bound.
uint16_t EncodeBrightness(double x) { return fx::EncodeOffsetU4_12(x, 1); }
double DecodeBrightness(uint16_t v) { return fx::DecodeOffsetU4_12(v, 1); }
uint16_t EncodeContrast(double x) { return fx::EncodeOffsetU4_12(x, 5); }
double DecodeContrast(uint16_t v) { return fx::DecodeOffsetU4_12(v, 5); }
uint16_t EncodeBacklight(double x) { return fx::EncodeOffsetU8_8(x, 15); }
double DecodeBacklight(uint16_t v) { return fx::DecodeOffsetU8_8(v, 15); }

const FixedCase kFixedCases[] = {
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, -0.5, 0xF800, -0.5},
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, 0.25, 0x0400, 0.25},
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, 2.2, 0x2333, 2 + 819 / 4096.0},
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, -1.0, 0xF000, -1.0},
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, -5.0, 0xB000, -5.0},
    {"s3.12", fx::EncodeS3_12, fx::DecodeS3_12, -1.25, 0xEC00, -1.25},
    {"s7.8", fx::EncodeS7_8, fx::DecodeS7_8, -1.5, 0xFE80, -1.5},
    {"s7.8", fx::EncodeS7_8, fx::DecodeS7_8, 15.0, 0x0F00, 15.0},
    {"s7.8", fx::EncodeS7_8, fx::DecodeS7_8, -15.0, 0xF100, -15.0},
    {"s7.8", fx::EncodeS7_8, fx::DecodeS7_8, 1.0, 0x0100, 1.0},
    {"u8.8", fx::EncodeU8_8, fx::DecodeU8_8, 2.5, 0x0280, 2.5},
    {"u8.8", fx::EncodeU8_8, fx::DecodeU8_8, 0.5, 0x0080, 0.5},
    {"u8.8", fx::EncodeU8_8, fx::DecodeU8_8, 8.0, 0x0800, 8.0},
    {"offset u4.12 k=1", EncodeBrightness, DecodeBrightness, 0.0, 0x1000, 0.0},
    {"offset u4.12 k=1", EncodeBrightness, DecodeBrightness, -1.0, 0x0000, -1.0},
    {"offset u4.12 k=5", EncodeContrast, DecodeContrast, 3.0, 0x8000, 3.0},
    {"offset u4.12 k=5", EncodeContrast, DecodeContrast, -5.0, 0x0000, -5.0},
    {"offset u4.12 k=5", EncodeContrast, DecodeContrast, 5.0, 0xA000, 5.0},
    {"offset u8.8 k=15", EncodeBacklight, DecodeBacklight, -15.0, 0x0000, -15.0},
    {"offset u8.8 k=15", EncodeBacklight, DecodeBacklight, 0.5, 0x0F80, 0.5},
    {"offset u8.8 k=15", EncodeBacklight, DecodeBacklight, 15.0, 0x1E00, 15.0},
};

TEST(FixedPoint, EncodesAndDecodesTheTable) {
  for (const auto& c : kFixedCases) {
    SCOPED_TRACE(testing::Message() << c.form << " " << c.value);
    EXPECT_EQ(c.encode(c.value), c.word);
    EXPECT_DOUBLE_EQ(c.decode(c.word), c.decoded);
  }
}

TEST(FixedPoint, SignedEightBitFormReadsHighBytesAboveFifteenAsNegative) {
  EXPECT_DOUBLE_EQ(fx::DecodeS7_8(0x0F80), 15.5);
  EXPECT_DOUBLE_EQ(fx::DecodeS7_8(0x1000), 16 - 256);
}

TEST(FixedPoint, AbsurdInputsStayDefined) {
  for (double x : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, std::numeric_limits<double>::infinity()}) {
    fx::EncodeS3_12(x);
    fx::EncodeS7_8(x);
    fx::EncodeU8_8(x);
    fx::EncodeOffsetU4_12(x, 5);
    fx::EncodeOffsetU8_8(x, 15);
  }
  EXPECT_EQ(fx::EncodeS3_12(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CodeList, MapsIndicesAndCodesBothWays) {
  constexpr uint16_t codes[] = {0x0, 0xC, 0x9};
  const fx::CodeList list{codes};
  EXPECT_EQ(list.CodeOf(2), 0x9);
  EXPECT_EQ(list.IndexOf(0xC), 1);
  EXPECT_FALSE(list.IndexOf(0x5).has_value());
  EXPECT_FALSE(list.CodeOf(3).has_value());
  EXPECT_FALSE(list.CodeOf(-1).has_value());
}

TEST(FirmwareVersion, FormatsTwoDigitPieces) {
  EXPECT_EQ(orvix::FormatFirmwareVersion({24, 7, 3, 0}), "24.07.03.00");
  EXPECT_EQ(orvix::FormatFirmwareVersion({24, 7, 3, 1}), "24.07.03.01");
  EXPECT_EQ(orvix::FormatFirmwareVersion({255, 0, 100, 9}), "255.00.100.09");
}

TEST(FirmwareVersion, ComparesFourBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"24.07.03.01", "24.07.03.01", 0},  {"24.07.03.00", "24.07.03.01", -1}, {"25.01.00.00", "24.07.03.01", 1},
      {"", "24.07.03.01", -1},            {"24.07.03", "24.07.03.00", -1},    {"24.07.03.01.99", "24.07.03.01", 0},
      {"280.07.03.01", "24.07.03.01", 0},  // 280 is 24 in its low byte
      {"24.7.3.1", "24.07.03.01", 0},     {"x.07.03.01", "24.07.03.01", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.a << "' vs " << c.b);
    EXPECT_EQ(orvix::CompareFirmwareVersion(c.a, c.b), c.expected);
  }
}

TEST(IdentityMaps, NameSensorChipsAndIspFields) {
  const auto& chips = SensorChipNameMap();
  EXPECT_EQ(chips.size(), 7u);
  EXPECT_EQ(chips.at(0x0F56), "AR0822");
  EXPECT_EQ(chips.at(0x2557), "AR0821");
  EXPECT_EQ(chips.at(0x0A56), "AR0234");
  EXPECT_EQ(chips.count(0x1234), 0u);

  const auto& fields = IspInfoFieldMap();
  EXPECT_EQ(fields.size(), 9u);
  EXPECT_EQ(ExtractIspInfoField(fields.at("Year"), 0x1807), 0x18);
  EXPECT_EQ(ExtractIspInfoField(fields.at("Month"), 0x1807), 0x07);
  EXPECT_EQ(ExtractIspInfoField(fields.at("Sensor_Chip_ID"), 0x0F56), 0x0F56);
  EXPECT_EQ(fields.at("Sensor_Custom_ID").reg, 0x300A);
}

}  // namespace
