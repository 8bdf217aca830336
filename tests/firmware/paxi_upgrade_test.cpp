// The ISP family's upgrader against a fake port: EEPROM chunks and progress, header stamping,
// clean, and both product-check paths.
#include <gtest/gtest.h>

#include <numeric>

#include "fake_register_port.h"
#include "firmware/ox_paxi_firmware_upgrade.h"
#include "firmware_test_support.h"
#include "log_capture.h"

namespace {

// Binds an OxPAXIFirmwareUpgrade to a scripted FakeRegisterPort, a virtual clock and a log
// capture. Each test sets register contents, runs the upgrader, then inspects the transfers the
// port recorded.
class PaxiUpgradeTest : public ::testing::Test {
 protected:
  // Builds a new upgrader on each call with two callbacks. The sensor reader records every ID it
  // is asked for and answers from port_.sensor, failing on keys it does not have. The unique-ID
  // provider fails while uid_ is empty.
  OxPAXIFirmwareUpgrade MakeUpgrader() {
    return OxPAXIFirmwareUpgrade(port_, {[this](uint16_t id, uint16_t reg, uint16_t& value) {
                                           sensorReads_.push_back(id);
                                           // The ID is narrowed to 8 bits because port_.sensor is
                                           // keyed by a byte-sized ID plus a register.
                                           const auto it = port_.sensor.find({static_cast<uint8_t>(id), reg});
                                           if (it == port_.sensor.end()) return orvix::Status::kFailed;
                                           value = it->second;
                                           return orvix::Status::kOk;
                                         },
                                         [this](std::string& uid) {
                                           if (uid_.empty()) return orvix::Status::kFailed;
                                           uid = uid_;
                                           return orvix::Status::kOk;
                                         }});
  }
  // UpgradeSensorFW takes a path, so the image is first written to a file in the fixture folder.
  // Progress values are collected only when a vector is passed.
  int Upgrade(const std::vector<uint8_t>& image, std::vector<int>* progress = nullptr) {
    const std::string path = folder_.Write("image.bin", image);
    return MakeUpgrader().UpgradeSensorFW(path, [progress](int p) {
      if (progress) progress->push_back(p);
    });
  }

  FakeRegisterPort port_;
  ImageFolder folder_;
  VirtualClock clock_;
  LogCapture log_;
  // Holds the sensor IDs in the order the upgrader tried them, which lets the product tests check
  // the address search.
  std::vector<uint16_t> sensorReads_;
  std::string uid_;
};

struct ChunkCase {
  size_t size;
  std::vector<int> progress;
  std::vector<size_t> chunks;
};

TEST_F(PaxiUpgradeTest, ImageIsWrittenInPagesWithProgress) {
  // Each case lists the image size, the progress after each chunk and the chunk lengths. The
  // values before the last match chunks written × 99 / chunk count, rounded down: 1 × 99 / 3 = 33
  // and 1 × 99 / 2 = 49. The last chunk reports 100.
  const ChunkCase cases[] = {
      {300, {33, 66, 100}, {128, 128, 44}},
      {256, {49, 100}, {128, 128}},
      {144, {49, 100}, {128, 16}},  // the smallest version-2 image
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.size);
    // The port is reset for each case so that writes and EEPROM contents from the previous size do
    // not carry over.
    port_ = FakeRegisterPort();
    std::vector<int> progress;
    const auto image = Pattern(c.size);
    EXPECT_EQ(Upgrade(image, &progress), 0);
    EXPECT_EQ(progress, c.progress);
    const auto writes = port_.Of(Transfer::kWrite, 0x54);
    ASSERT_EQ(writes.size(), c.chunks.size());
    for (size_t k = 0; k < writes.size(); ++k) {
      // Chunk k goes to register k × 128 with a two-byte register address. The last chunk holds
      // the remainder, e.g. 300 = 128 + 128 + 44.
      EXPECT_EQ(writes[k].reg, k * 128);
      EXPECT_EQ(writes[k].regWidth, 2);
      EXPECT_EQ(writes[k].data.size(), c.chunks[k]);
    }
    EXPECT_TRUE(std::equal(image.begin(), image.end(), port_.eeprom.begin()));
    EXPECT_TRUE(log_.Contains("DownloadBootdata Completed."));
  }
}

TEST_F(PaxiUpgradeTest, UpperHalfGoesToTheSecondAddress) {
  // With 0x10000 + 200 bytes, the first 64 KiB fill 512 pages at 0x54, ending at register 0xFF80.
  // The 200 bytes left go to 0x55 from register 0, as 128 + 72.
  const auto image = Pattern(0x10000 + 200);
  EXPECT_EQ(Upgrade(image), 0);
  const auto upper = port_.Of(Transfer::kWrite, 0x55);
  ASSERT_EQ(upper.size(), 2u);
  EXPECT_EQ(upper[0].reg, 0x0000);
  EXPECT_EQ(upper[1].reg, 0x0080);
  EXPECT_EQ(upper[1].data.size(), 72u);
  EXPECT_EQ(port_.Of(Transfer::kWrite, 0x54).back().reg, 0xFF80);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), port_.eeprom.begin()));
}

// Bytes 0..100 sum to the fixed checksum, 0..121 (fixed checksum included) to the total, both
// modulo 65535 and stored little-endian.
TEST_F(PaxiUpgradeTest, VersionThreeHeaderGetsFuseIdAndChecksums) {
  // Thirty-two hex digits, which are expected in the EEPROM as the 16 bytes listed below, starting
  // at offset 5.
  uid_ = "00112233445566778899AABBCCDDEEFF";
  auto image = Pattern(400, 3);
  EXPECT_EQ(Upgrade(image), 0);
  const std::vector<uint8_t> fuse = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_TRUE(std::equal(fuse.begin(), fuse.end(), port_.eeprom.begin() + 5));
  // The expected image is rebuilt in the same order as the stamping. The fuse bytes go in first
  // because both checksums cover offsets 5 to 20.
  std::copy(fuse.begin(), fuse.end(), image.begin() + 5);
  const uint32_t fixed = std::accumulate(image.begin(), image.begin() + 101, 0u) % 65535;
  image[101] = static_cast<uint8_t>(fixed);
  image[102] = static_cast<uint8_t>(fixed >> 8);
  // The total is computed only after the fixed checksum is placed, because its range 0 to 121
  // includes bytes 101 and 102.
  const uint32_t total = std::accumulate(image.begin(), image.begin() + 122, 0u) % 65535;
  image[123] = static_cast<uint8_t>(total);
  image[124] = static_cast<uint8_t>(total >> 8);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), port_.eeprom.begin()));
  // Eight two-byte fuse-ID writes at 5, 7, ... 19, then the two checksums.
  const auto writes = port_.Of(Transfer::kWrite, 0x54);
  // 400 bytes take four chunks (128 × 3 + 16). Then come eight two-byte fuse writes for 16 bytes,
  // and one write per checksum.
  ASSERT_EQ(writes.size(), 4u + 8u + 2u);
  EXPECT_EQ(writes[4].reg, 5);
  EXPECT_EQ(writes[11].reg, 19);
  EXPECT_EQ(writes[12].reg, 101);
  EXPECT_EQ(writes[13].reg, 123);
  // Stamping spends at least a second on the virtual clock, whereas the version-two image spends
  // none.
  EXPECT_GE(clock_.Elapsed(), std::chrono::milliseconds(1000));
}

TEST_F(PaxiUpgradeTest, MissingUniqueIdStillStampsChecksums) {
  // With uid_ left empty the unique-ID callback fails. The fuse writes are skipped, but the
  // checksum writes still follow the two chunks of the 200-byte image.
  EXPECT_EQ(Upgrade(Pattern(200, 3)), 0);
  EXPECT_TRUE(log_.Contains("Get Unique Sensor ID Fail!"));
  const auto writes = port_.Of(Transfer::kWrite, 0x54);
  ASSERT_EQ(writes.size(), 2u + 2u);
  EXPECT_EQ(writes[2].reg, 101);
}

TEST_F(PaxiUpgradeTest, VersionTwoHeaderIsLeftAsWritten) {
  EXPECT_EQ(Upgrade(Pattern(200, 2)), 0);
  // Only the two chunk writes for 200 bytes are made, with no stamping writes.
  EXPECT_EQ(port_.Of(Transfer::kWrite, 0x54).size(), 2u);
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(0));
}

TEST_F(PaxiUpgradeTest, BadFilesAreRefusedBeforeAnyTransfer) {
  auto upgrader = MakeUpgrader();
  // Both a missing file and a directory path fail to open.
  EXPECT_EQ(upgrader.UpgradeSensorFW(folder_.Path() + "/missing.bin", {}), -1);
  EXPECT_EQ(upgrader.UpgradeSensorFW(folder_.Path(), {}), -1);
  EXPECT_TRUE(log_.Contains("Failed to open firmware file"));
  // One byte more than the EEPROM holds would wrap onto its start.
  EXPECT_EQ(Upgrade(Pattern(128 * 1024 + 1)), -1);
  EXPECT_TRUE(port_.log.empty());
  EXPECT_EQ(Upgrade(Pattern(128 * 1024)), 0);
}

TEST_F(PaxiUpgradeTest, FailedChunkStopsAtOnce) {
  // failAt = 2 makes the second transfer fail. Only the first chunk's 33 is reported, and the log
  // holds exactly two transfers, so nothing is tried after the failure.
  port_.failAt = 2;
  std::vector<int> progress;
  EXPECT_EQ(Upgrade(Pattern(300), &progress), -1);
  EXPECT_EQ(port_.log.size(), 2u);
  EXPECT_EQ(progress, std::vector<int>{33});
}

TEST_F(PaxiUpgradeTest, CleanErasesBothHalvesInPages) {
  // Zeroing the EEPROM first means any page the clean skipped would show up in the all-0xFF check.
  std::fill(port_.eeprom.begin(), port_.eeprom.end(), 0x00);
  EXPECT_EQ(MakeUpgrader().CleanSensorFW(), 0);
  EXPECT_TRUE(std::all_of(port_.eeprom.begin(), port_.eeprom.end(), [](uint8_t b) { return b == 0xFF; }));
  // The whole EEPROM is written as 512 pages of 128 bytes for each address: 0x54 first, ending at
  // 0xFF80, then 0x55 from 0, for 1024 transfers.
  ASSERT_EQ(port_.log.size(), 1024u);
  EXPECT_EQ(port_.log[0].device, 0x54);
  EXPECT_EQ(port_.log[511].reg, 0xFF80);
  EXPECT_EQ(port_.log[512].device, 0x55);
  EXPECT_EQ(port_.log[512].reg, 0x0000);
  EXPECT_EQ(port_.log[1023].data, std::vector<uint8_t>(128, 0xFF));

  port_ = FakeRegisterPort();
  // Failing transfer 600, which falls in the upper half, ends the clean there with -1 and no
  // further transfers.
  port_.failAt = 600;
  EXPECT_EQ(MakeUpgrader().CleanSensorFW(), -1);
  EXPECT_EQ(port_.log.size(), 600u);
}

// Holds the values the two sensor ID registers return, the expected result, and the name and
// colour the check should produce.
struct ProductCase {
  uint16_t chip;
  uint16_t customer;
  int result;
  const char* name;
  const char* colour;
};

// Bootdata running (stage 0xFFFF): the IDs come through the ISP's sensor access.
TEST_F(PaxiUpgradeTest, ProductFromRunningBootdata) {
  // A chip value not in the upgrader's table returns -1 and leaves the name and colour empty.
  const ProductCase cases[] = {
      {0x0A56, 0x00A2, 0, "PAXI-AR0234", "M"},
      {0x0A56, 0x1234, 0, "PAXI-AR0234", "C"},
      {0x0F56, 0x0091, 0, "PAXI-AR0822", "C"},
      {0x1111, 0x0091, -1, "", ""},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE(c.chip);
    // Both the port and the recorded sensor reads are reset so each case starts its address search
    // from scratch.
    port_ = FakeRegisterPort();
    sensorReads_.clear();
    port_.isp[0x6002] = {0xFF, 0xFF};
    port_.sensor[{0x6E, 0x3000}] = c.chip;
    port_.sensor[{0x6E, 0x31FE}] = c.customer;
    std::string name;
    std::string colour;
    EXPECT_EQ(MakeUpgrader().CheckProduct(name, colour), c.result);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(colour, c.colour);
    // 0x20 and 0x6C answer nothing; the sensor is found at its third address.
    EXPECT_EQ(sensorReads_, (std::vector<uint16_t>{0x20, 0x6C, 0x6E, 0x6E}));
  }
  EXPECT_TRUE(log_.Contains("Unknown sensor chip"));
  EXPECT_TRUE(log_.Contains("Start check produce name and color type"));
}

// No bootdata: the ISP is started, its sensor bus opened, and the sensor read through ADV_SIPM.
TEST_F(PaxiUpgradeTest, ProductThroughIspBringUp) {
  // Stage 0 selects the bring-up path. A zero at 0x0006 means no ISP error, whereas a nonzero
  // value there fails the check, as the last test shows.
  port_.isp[0x6002] = {0x00, 0x00};
  port_.isp[0x0006] = {0x00, 0x00};
  // The chip version shows on the 20th read.
  for (int i = 0; i < 19; ++i) port_.ispReads[0x0000].push_back({0x00, 0x00});
  port_.isp[0x0000] = {0x02, 0x65};
  port_.sensor[{0x6C, 0x3000}] = 0x2557;
  port_.sensor[{0x6C, 0x31FE}] = 0x0093;
  std::string name;
  std::string colour;
  EXPECT_EQ(MakeUpgrader().CheckProduct(name, colour), 0);
  EXPECT_EQ(name, "PAXI-AR0821");
  EXPECT_EQ(colour, "C");
  EXPECT_TRUE(log_.Contains("Found the ISP!"));

  // Writes to device 0x3D go to the ISP. They must come in the fixed order below: one write to
  // 0xF05A, then the eleven setup writes, then the ADV_SIPM reads.
  const auto writes = port_.Of(Transfer::kWrite, 0x3D);
  ASSERT_GE(writes.size(), 12u);
  EXPECT_EQ(writes[0].reg, 0xF05A);
  EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{0x00, 0x14}));
  const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> setup = {
      {0xF038, {0x00, 0x20, 0x00, 0x00}}, {0xE008, {0x00, 0x00, 0x07, 0x8F}}, {0xF038, {0x00, 0x2B, 0x00, 0x00}},
      {0xE020, {0x04, 0x40, 0x02, 0x01}}, {0xF038, {0x00, 0x2A, 0x00, 0x00}}, {0xE000, {0x00, 0x00, 0x04, 0x90}},
      {0xE004, {0x00, 0x00, 0x06, 0x9A}}, {0xE000, {0x00, 0x00, 0x04, 0x9A}}, {0xF038, {0x00, 0x29, 0x00, 0x00}},
      {0xE014, {0x00, 0x1E, 0x00, 0xEF}}, {0xE028, {0x00, 0x1E, 0x00, 0xEF}},
  };
  for (size_t i = 0; i < setup.size(); ++i) {
    EXPECT_EQ(writes[1 + i].reg, setup[i].first) << i;
    EXPECT_EQ(writes[1 + i].data, setup[i].second) << i;
  }
  // Sensor 0x20 answers 0, so the read moves on to 0x6C: two ADV_SIPM reads there.
  EXPECT_EQ(writes[12].reg, 0xE008);
  EXPECT_EQ(writes[12].data, (std::vector<uint8_t>{0, 0, 0, 0x20}));
  // The first ISP read is the stage register that chooses between the two paths.
  EXPECT_EQ(port_.Of(Transfer::kRead, 0x3D).front().reg, 0x6002);
}

// Any failed transfer of the ISP bring-up and the ADV_SIPM reads ends the check with a message.
TEST_F(PaxiUpgradeTest, EveryFailedTransferOfTheBringUpIsReported) {
  // Resets the port and scripts a bring-up that succeeds. failAt then selects which transfer
  // fails.
  auto prepare = [this](uint64_t failAt) {
    port_ = FakeRegisterPort();
    port_.failAt = failAt;
    port_.isp[0x6002] = {0x00, 0x00};
    port_.isp[0x0006] = {0x00, 0x00};
    port_.isp[0x0000] = {0x02, 0x65};
    port_.sensor[{0x6E, 0x3000}] = 0x0A56;
    port_.sensor[{0x6E, 0x31FE}] = 0x00A2;
  };
  std::string name;
  std::string colour;
  prepare(0);
  ASSERT_EQ(MakeUpgrader().CheckProduct(name, colour), 0);
  // A clean run counts the transfers, and then each one in turn is made to fail. The check must
  // return -1, log the register, and stop right after that transfer, so the log size equals k.
  const size_t transfers = port_.log.size();
  for (uint64_t k = 1; k <= transfers; ++k) {
    SCOPED_TRACE(k);
    prepare(k);
    // A fresh capture on each pass keeps a message from an earlier k from satisfying the check.
    LogCapture log;
    EXPECT_EQ(MakeUpgrader().CheckProduct(name, colour), -1);
    EXPECT_TRUE(log.Contains("ISP register 0x"));
    EXPECT_EQ(port_.log.size(), k);
  }
}

TEST_F(PaxiUpgradeTest, IspThatNeverAnswersFailsTheCheck) {
  port_.isp[0x6002] = {0x00, 0x00};
  // The chip version never appears. That gives 1 stage read plus 20 polls, and 50 ms plus 20 waits
  // of 100 ms on the virtual clock.
  port_.isp[0x0000] = {0x00, 0x00};
  std::string name;
  std::string colour;
  EXPECT_EQ(MakeUpgrader().CheckProduct(name, colour), -1);
  EXPECT_TRUE(log_.Contains("Can not found the ISP!"));
  EXPECT_EQ(port_.Of(Transfer::kRead, 0x3D).size(), 1u + 20u);
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(50 + 20 * 100));

  port_ = FakeRegisterPort();
  port_.isp[0x6002] = {0x00, 0x00};
  port_.isp[0x0000] = {0x02, 0x65};
  // The error register value is logged as bare hex digits: 0x1234 gives "error = 1234".
  port_.isp[0x0006] = {0x12, 0x34};
  EXPECT_EQ(MakeUpgrader().CheckProduct(name, colour), -1);
  EXPECT_TRUE(log_.Contains("Check ISP error fail, error = 1234"));
}

}  // namespace
