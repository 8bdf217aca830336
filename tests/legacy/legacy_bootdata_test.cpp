// Bootdata through the legacy C functions, end to end on the emulated cameras: the PAXI EEPROM
// written, dumped to "bootdata.bin" and erased; the PAXS flash erased and programmed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "firmware_test_support.h"
#include "legacy_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kEepromSize = 128 * 1024;
constexpr uint32_t kPaxsBootdataAddr = 0x10000;

class LegacyBootdataTest : public LegacyTest {
 protected:
  ImageFolder folder_;
  VirtualClock clock_;
};

TEST_F(LegacyBootdataTest, PaxiDownloadDumpAndClear) {
  OrvixCam* cam = Open(kPaxi);
  const Bytes image = BootdataImage(300, camemu::PresetConfig("paxi").sensor.fuseId);
  ASSERT_EQ(OcDownloadBootdata(cam, folder_.Write("paxi.bin", image).c_str()), 0);
  EXPECT_EQ(Device(kPaxi).EepromBytes(0, image.size()), image);

  // The dump goes to the current folder.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  const int dumped = OcDumpBootdata(cam);
  std::filesystem::current_path(previous);
  ASSERT_EQ(dumped, 0);
  std::ifstream file(std::filesystem::path(folder_.Path()) / "bootdata.bin", std::ios::binary);
  const Bytes dump{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(dump, Device(kPaxi).EepromBytes(0, kEepromSize));

  ASSERT_EQ(OcClearISPBootdata(cam), 0);
  EXPECT_EQ(Device(kPaxi).EepromBytes(0, kEepromSize), Bytes(kEepromSize, 0xFF));
  EXPECT_EQ(OcDownloadBootdata(cam, (folder_.Path() + "/missing.bin").c_str()), -1);
  EXPECT_EQ(OcDownloadBootdata(cam, nullptr), -1);
}

TEST_F(LegacyBootdataTest, PaxsClearThenDownload) {
  OrvixCam* cam = Open(kPaxs);
  Bytes control = Pattern(300, 0x20);
  const Bytes version = {25, 1, 2, 3};
  std::copy(version.begin(), version.end(), control.begin() + 0xC0);
  const Bytes bootdata = BootdataImage(0x300, {});

  ASSERT_EQ(OcClearISPBootdata(cam), 0);
  EXPECT_TRUE(Device(kPaxs).Mcu().InBootLoader());
  ASSERT_EQ(OcDownloadBootdata(cam, folder_.Write("paxs.bin", PaxsImage(control, bootdata)).c_str()), 0);
  EXPECT_FALSE(Device(kPaxs).Mcu().InBootLoader());
  EXPECT_EQ(Device(kPaxs).Mcu().ReadFlash(kPaxsBootdataAddr, bootdata.size()), bootdata);
  char text[16] = {};
  EXPECT_EQ(OcGetPAXSFirmwareVersion(cam, text), 0);
  EXPECT_STREQ(text, "25.01.02.03");
  EXPECT_EQ(OcDumpBootdata(cam), -1);  // the family keeps its bootdata in flash
}

// The legacy functions share the upgrades' checks: images that cannot be right never reach the
// camera, and while the PAXS loader runs its answer is no firmware version.
TEST_F(LegacyBootdataTest, BadImagesAndLoaderAnswersFail) {
  OrvixCam* paxi = Open(kPaxi);
  const Bytes eeprom = Device(kPaxi).EepromBytes(0, kEepromSize);
  EXPECT_EQ(OcDownloadBootdata(paxi, folder_.Write("empty.bin", {}).c_str()), -1);
  EXPECT_EQ(OcDownloadBootdata(paxi, folder_.Write("short.bin", Pattern(60, 3)).c_str()), -1);
  EXPECT_EQ(Device(kPaxi).EepromBytes(0, kEepromSize), eeprom);

  OrvixCam* paxs = Open(kPaxs);
  ASSERT_EQ(OcClearISPBootdata(paxs), 0);
  const Bytes flash = Device(kPaxs).Mcu().ReadFlash(0, 0x40000);
  const Bytes header = BootdataImage(0x300, {});
  Bytes overlapping = PaxsImage(Pattern(300, 0x20), header);
  overlapping[12] = 0x00;  // bootdata at 0x100, inside the 300-byte control section at 0
  overlapping[13] = 0x01;
  overlapping[14] = 0x00;
  EXPECT_EQ(OcDownloadBootdata(paxs, folder_.Write("overlap.bin", overlapping).c_str()), -1);
  EXPECT_EQ(Device(kPaxs).Mcu().ReadFlash(0, 0x40000), flash);
  char text[16] = "unchanged";
  EXPECT_EQ(OcGetPAXSFirmwareVersion(paxs, text), -1);
  EXPECT_STREQ(text, "unchanged");
}

}  // namespace
