// The PAXI bootdata EEPROM on the bridge's I2C bus: two 64 KiB blocks at 0x54 and 0x55, 2-byte
// addresses, 128-byte write pages, and the images it powers up with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "camemu/inspector.h"
#include "device_requests.h"

namespace camemu::test {
namespace {

std::shared_ptr<Camera> PaxiWith(HeaderKind header, std::string imageFile = {}) {
  DeviceConfig config = PresetConfig("paxi");
  config.header = header;
  config.imageFile = std::move(imageFile);
  return World::Build({config})->Cameras().at(0);
}

TEST(Eeprom, UpperBlockAnswersAtTheSecondAddress) {
  auto camera = Preset("paxi");
  std::vector<uint8_t> chunk(128);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(I2cWrite(*camera, 0x55, 0x0080, 2, chunk), Status::Ok);
  EXPECT_EQ(camera->Inspect().EepromBytes(0x10080, 128), chunk);
  EXPECT_EQ(I2cRead(*camera, 0x55, 0x0080, 2, 128), chunk);
  EXPECT_NE(I2cRead(*camera, 0x54, 0x0080, 2, 128), chunk);
}

TEST(Eeprom, WritesWrapInTheirPageAndReadsInTheirBlock) {
  auto camera = Preset("paxi");
  Inspector& inspect = camera->Inspect();
  ASSERT_EQ(I2cWrite(*camera, 0x54, 0x017E, 2, {1, 2, 3, 4}), Status::Ok);
  EXPECT_EQ(inspect.EepromBytes(0x017E, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(inspect.EepromBytes(0x0100, 2), (std::vector<uint8_t>{3, 4}));

  inspect.SetEepromBytes(0xFFFE, std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD});
  auto lowBlockStart = inspect.EepromBytes(0, 2);
  EXPECT_EQ(I2cRead(*camera, 0x54, 0xFFFE, 2, 4),
            (std::vector<uint8_t>{0xAA, 0xBB, lowBlockStart[0], lowBlockStart[1]}));
}

// After a write the EEPROM acknowledges nothing, at either address, for its write cycle; the
// bridge polls it, so the next request to it is answered only once the cycle is over. Requests to
// other devices are not held up.
TEST(Eeprom, WriteCycleHoldsTheNextRequestToTheEeprom) {
  DrivenClock clock;
  using std::chrono::microseconds;
  DeviceConfig config = PresetConfig("paxi");
  config.timing.transfer = microseconds(1000);
  config.timing.eepromWrite = microseconds(5000);
  auto camera = World::Build({config})->Cameras().at(0);
  const std::vector<uint8_t> chunk(128, 0x42);
  auto start = clock.Now();
  ASSERT_EQ(I2cWrite(*camera, 0x54, 0x0000, 2, chunk), Status::Ok);
  EXPECT_EQ(clock.Now() - start, microseconds(1000));
  EXPECT_EQ(WindowRead(*camera, 0x0000), 0x0265);  // the AP1302: two transfers, no wait
  EXPECT_EQ(clock.Now() - start, microseconds(3000));
  // The read-back's SET_CUR is held until the cycle ends 5 ms after the write, then its GET_CUR.
  EXPECT_EQ(I2cRead(*camera, 0x55, 0x0000, 2, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(clock.Now() - start, microseconds(6000 + 1000));
  // Back-to-back chunk writes: one cycle apart.
  start = clock.Now();
  ASSERT_EQ(I2cWrite(*camera, 0x54, 0x0080, 2, chunk), Status::Ok);
  ASSERT_EQ(I2cWrite(*camera, 0x54, 0x0100, 2, chunk), Status::Ok);
  EXPECT_EQ(clock.Now() - start, microseconds(1000 + 5000));
  EXPECT_EQ(camera->Inspect().EepromBytes(0x0100, 1), std::vector<uint8_t>{0x42});
}

TEST(Eeprom, OnlyTwoByteAddressesAreAcknowledged) {
  auto camera = Preset("paxi");
  EXPECT_FALSE(I2cRead(*camera, 0x54, 0x00, 1, 1));
  EXPECT_FALSE(I2cRead(*camera, 0x54, 0x0000, 4, 1));
  EXPECT_EQ(I2cWrite(*camera, 0x55, 0x00, 1, {0}), Status::Stall);
}

TEST(Eeprom, PowerUpImageFollowsTheConfiguredHeader) {
  EXPECT_EQ(PaxiWith(HeaderKind::V3)->Inspect().EepromBytes(0, 1)[0], 3);
  EXPECT_EQ(PaxiWith(HeaderKind::V2)->Inspect().EepromBytes(0, 1)[0], 2);
  auto erased = PaxiWith(HeaderKind::Erased)->Inspect().EepromBytes(0, 128 * 1024);
  EXPECT_EQ(erased.size(), 128u * 1024);
  EXPECT_TRUE(std::all_of(erased.begin(), erased.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST(Eeprom, ImageFileIsLoadedAndPaddedOrRefusedWhenTooLarge) {
  auto dir = std::filesystem::temp_directory_path() / "camemu_eeprom_test";
  std::filesystem::create_directories(dir);
  auto small = dir / "small.bin";
  std::ofstream(small, std::ios::binary) << "\x03\x01\x02";
  auto camera = PaxiWith(HeaderKind::V3, small.string());
  EXPECT_EQ(camera->Inspect().EepromBytes(0, 4), (std::vector<uint8_t>{3, 1, 2, 0xFF}));

  auto big = dir / "big.bin";
  std::ofstream(big, std::ios::binary) << std::string(128 * 1024 + 1, '\0');
  EXPECT_THROW(PaxiWith(HeaderKind::V3, big.string()), std::runtime_error);
  EXPECT_THROW(PaxiWith(HeaderKind::V3, (dir / "missing.bin").string()), std::runtime_error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace camemu::test
