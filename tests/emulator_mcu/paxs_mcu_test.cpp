// The micro-controller's running application as the host reaches it over I2C.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bootdata/bootdata_image.h"
#include "mcu/paxs_mcu.h"

namespace camemu::test {
namespace {

using Bytes = std::vector<uint8_t>;

class McuApplicationTest : public ::testing::Test {
 protected:
  Bytes Read(uint32_t reg, size_t size, int width = 2) {
    Bytes out(size);
    if (!mcu_.Read(reg, width, out)) out.clear();
    return out;
  }
  bool Write(uint32_t reg, const Bytes& data, int width = 2) {
    return mcu_.Write(reg, width, data);
  }

  PaxsMcu mcu_{PaxsMcuConfig{}};
};

TEST_F(McuApplicationTest, InformationRegisters) {
  EXPECT_EQ(Read(0x3000, 4), (Bytes{24, 7, 1, 1}));
  EXPECT_EQ(Read(0x300C, 2), (Bytes{0x00, 0x01}));
  for (uint8_t type : {0, 1, 7}) {
    PaxsMcuConfig config;
    config.mcuType = type;
    PaxsMcu mcu(config);
    Bytes value(2);
    ASSERT_TRUE(mcu.Read(0x300C, 2, value));
    EXPECT_EQ(value, (Bytes{0x00, type}));
  }
  EXPECT_FALSE(Write(0x3000, {25, 1}));  // the version is the firmware's
  EXPECT_EQ(Read(0x3000, 2), (Bytes{24, 7}));
}

TEST_F(McuApplicationTest, SidCheckReportsTheSensor) {
  EXPECT_EQ(Read(0x3008, 4), Bytes(4, 0));  // unknown before a check
  ASSERT_TRUE(Write(0x3006, {0x00, 0x01}));
  EXPECT_EQ(Read(0x3006, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Read(0x3008, 4), (Bytes{0x25, 0x57, 0x00, 0x93}));
}

TEST_F(McuApplicationTest, SidCheckBusyFault) {
  mcu_.SetSidCheckBusyReads(3);
  ASSERT_TRUE(Write(0x3006, {0x00, 0x01}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(0x3006, 2), (Bytes{0x00, 0x01})) << i;
  EXPECT_EQ(Read(0x3006, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Read(0x3008, 2), (Bytes{0x25, 0x57}));

  mcu_.SetSidCheckBusyReads(PaxsMcu::kForever);
  ASSERT_TRUE(Write(0x3006, {0x00, 0x01}));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Read(0x3006, 2), (Bytes{0x00, 0x01})) << i;
  EXPECT_EQ(Read(0x3008, 4), Bytes(4, 0));
}

TEST_F(McuApplicationTest, FeatureRegistersKeepWhatTheHostWrites) {
  EXPECT_EQ(Read(0x313E, 2), (Bytes{0x10, 0x00}));  // brightness 0.0 with its offset of 1
  ASSERT_TRUE(Write(0x3144, {0x80, 0x00}));
  EXPECT_EQ(mcu_.Register(0x3144), 0x8000);
  ASSERT_TRUE(Write(0x3118, {0x00, 0x01, 0x86, 0xA0}));  // exposure 100000 us
  EXPECT_EQ(Read(0x312A, 4), (Bytes{0x00, 0x01, 0x86, 0xA0}));
  ASSERT_TRUE(Write(0x3124, {0x00, 0x08}));
  EXPECT_EQ(Read(0x312E, 2), (Bytes{0x00, 0x08}));

  // Registers the pipeline owns refuse writes, and a refused write changes nothing.
  EXPECT_FALSE(Write(0x3100, {0x01, 0x00}));
  EXPECT_FALSE(Write(0x3172, {1, 2, 3, 4, 5, 6}));  // runs into 0x3176
  EXPECT_EQ(Read(0x3172, 2), (Bytes{0x00, 0x00}));
  EXPECT_FALSE(Write(0x3200, {0x00, 0x01}));          // not a register
  EXPECT_FALSE(Write(0x30FE, {0x00, 0x00, 0x00, 0x01}));  // starts before the block
  EXPECT_FALSE(Write(0x3144, {}));
}

TEST_F(McuApplicationTest, EveryExportedRangeReads) {
  const struct {
    uint32_t first;
    uint32_t last;
  } ranges[] = {{0x3000, 0x300A}, {0x3100, 0x318E}, {0x5000, 0x503E}, {0x4000, 0x414E},
                {0x5100, 0x513E}};
  for (const auto& r : ranges) {
    for (uint32_t reg = r.first; reg <= r.last; reg += 2) {
      EXPECT_EQ(Read(reg, 2).size(), 2u) << std::hex << reg;
    }
  }
  EXPECT_TRUE(Read(0x3000, 0).empty());
  EXPECT_TRUE(Read(0x2FFE, 2).empty());
  EXPECT_TRUE(Read(0xFFFF, 2).empty());
  EXPECT_TRUE(Read(0x3000, 2, 1).empty());
  EXPECT_TRUE(Read(0x3000, 2, 3).empty());
}

TEST_F(McuApplicationTest, OutputFormatStandbyAndFrameClock) {
  EXPECT_EQ(Read(0x3176, 2), (Bytes{0x00, 0x00}));  // standby until streaming
  mcu_.SetOutputFormat(1280, 720, 0x01);
  EXPECT_EQ(Read(0x3100, 6), (Bytes{0x05, 0x00, 0x02, 0xD0, 0x00, 0x01}));
  EXPECT_EQ(Read(0x3176, 2), (Bytes{0x01, 0x00}));

  for (uint64_t us : {500000u, 1000000u, 1500000u}) mcu_.CountFrame(us);
  EXPECT_EQ(Read(0x318E, 2), (Bytes{0x03, 0x00}));
  EXPECT_EQ(Read(0x3186, 8), (Bytes{0, 0, 0, 1, 0x80, 0, 0, 0}));  // 1.5 s

  ASSERT_TRUE(Write(0x3184, {0x02, 0x00}));  // reset the frame count
  EXPECT_EQ(Read(0x318E, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Read(0x3184, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Read(0x3186, 4), (Bytes{0, 0, 0, 1}));
  ASSERT_TRUE(Write(0x3184, {0x01, 0x00}));  // reset the timestamp
  EXPECT_EQ(Read(0x3186, 8), Bytes(8, 0));
  mcu_.CountFrame(1750000);
  EXPECT_EQ(Read(0x3186, 8), (Bytes{0, 0, 0, 0, 0x40, 0, 0, 0}));
  EXPECT_EQ(Read(0x318E, 2), (Bytes{0x01, 0x00}));

  mcu_.SetStandby(true);
  EXPECT_EQ(Read(0x3176, 2), (Bytes{0x00, 0x00}));
}

TEST_F(McuApplicationTest, HeaderAndProfileComeFromTheFlash) {
  const Bytes bootdata = mcu_.ReadFlash(PaxsFlashLayout::kBootdataAddr, 0x200);
  const Bytes header = Read(0x4000, kHeaderV3Size);
  ASSERT_EQ(header, Bytes(bootdata.begin(), bootdata.begin() + kHeaderV3Size));
  EXPECT_EQ(header[0], 3);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 32), "PAXS-AR0821");

  Bytes record = Read(0x4100, kOspRecordSize);
  ASSERT_EQ(record.size(), kOspRecordSize);
  EXPECT_EQ(record[78] | record[79] << 8, OspRecordChecksum(record));

  ASSERT_TRUE(mcu_.SetOspFlag(2));
  record = Read(0x4100, kOspRecordSize);
  EXPECT_EQ(record[0], 2);
  EXPECT_EQ(record[78] | record[79] << 8, OspRecordChecksum(record));
  EXPECT_FALSE(Write(0x4100, {0x01}));  // only the firmware rewrites its flash

  // A header rewritten in flash shows at once.
  mcu_.WriteFlash(PaxsFlashLayout::kBootdataAddr, Bytes{2});
  EXPECT_EQ(Read(0x4000, 1), Bytes{2});
}

TEST_F(McuApplicationTest, RelayedAp1302Window) {
  EXPECT_EQ(Read(0xF0000000, 2, 4), (Bytes{0x02, 0x65}));
  ASSERT_TRUE(Write(0xF00052DE, {0x7F, 0xFF}, 4));
  EXPECT_EQ(mcu_.Ap1302Register(0x52DE), 0x7FFF);
  EXPECT_EQ(Read(0xF00052DE, 2, 4), (Bytes{0x7F, 0xFF}));
  EXPECT_EQ(Read(0xF000FFFE, 2, 4).size(), 2u);

  for (uint32_t reg : {0xF000FFFFu, 0xF0010000u, 0xE0000000u, 0x00003100u}) {
    EXPECT_TRUE(Read(reg, 2, 4).empty()) << std::hex << reg;
    EXPECT_FALSE(Write(reg, {0x00, 0x01}, 4)) << std::hex << reg;
  }
  // The window survives a restart of the micro-controller; its own registers do not.
  ASSERT_TRUE(Write(0x313E, {0x18, 0x00}));
  ASSERT_TRUE(mcu_.SetBootMode(0));
  EXPECT_EQ(mcu_.Ap1302Register(0x52DE), 0x7FFF);
  EXPECT_EQ(mcu_.Register(0x313E), 0x1000);
}

TEST_F(McuApplicationTest, TheLoaderHidesTheApplication) {
  ASSERT_TRUE(mcu_.SetBootMode(1));
  EXPECT_FALSE(mcu_.SetOspFlag(1));
  Bytes probe(2);
  EXPECT_FALSE(mcu_.Read(0x8001, 2, probe));  // nothing pending
  ASSERT_TRUE(mcu_.Read(0x3000, 2, probe));   // not a packet header: the loader's NACK
  EXPECT_EQ(probe, (Bytes{0x51, 0xFF}));
}

TEST(PaxsMcuConfig, FlashLargerThanThePartIsRefused) {
  PaxsMcuConfig config;
  config.flash.assign(PaxsFlashLayout::kFlashSize + 1, 0xFF);
  EXPECT_THROW(PaxsMcu{config}, std::invalid_argument);
}

}  // namespace
}  // namespace camemu::test
