// OxGotoFX3ProgramMode and OxUpgradeFX3FW end to end against an emulated PAXI camera: the device
// search with its messages, the downloads, the new firmware after a power cycle.
#include <unistd.h>

#include <filesystem>

#include "camemu/fx3_firmware.h"
#include "family_fixture.h"
#include "fx3_test_files.h"

namespace {

class Fx3Upgrade : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    UseDevices({Preset("paxi")});
  }
  // Program mode, then as long as the boot loader takes to enumerate (unless `wait` is false).
  void ProgramMode(bool wait = true) {
    auto camera = Camera(kPaxi);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxGotoFX3ProgramMode(camera), 0);
    OxClose(camera);
    if (wait) camemu::device_clock::Advance(camemu::DeviceTiming{}.reenumerate);
  }
  // The result, the progress values and the log lines of one upgrade.
  int Upgrade(int target, const std::string& path, std::vector<int>* progress = nullptr) {
    std::function<void(int)> callback;
    if (progress) callback = [progress](int v) { progress->push_back(v); };
    return UpgradeFx3(target, path, callback, searchLog_);
  }
  size_t SearchAttempts() const {
    size_t n = 0;
    for (size_t at = 0; (at = searchLog_.find("usbDevice->DeviceCount(): ", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  std::string searchLog_;
};

TEST_F(Fx3Upgrade, FlashProgrammerThenSpiThenTheNewFirmware) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  ProgramMode();
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x00F3});

  std::vector<int> progress;
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage, &progress), 0);
  EXPECT_EQ(SearchAttempts(), 1u);
  EXPECT_NE(searchLog_.find("usbDevice->DeviceCount(): 1\n"), std::string::npos);
  EXPECT_TRUE(log_.Contains("Found FX3 USB BootLoader"));
  EXPECT_TRUE(log_.Contains("Downloading firmware image into internal RAM"));
  EXPECT_TRUE(log_.Contains("Programming to RAM completed"));
  // 62 pieces of 2048 bytes or less: first ends at byte 2060 of 125168, last at 125156.
  ASSERT_EQ(progress.size(), 63u);
  EXPECT_EQ(progress.front(), 1);
  EXPECT_EQ(progress[61], 98);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x4720});

  const TempFile firmware("camera.img", camemu::BuildCameraFirmwareImage({25, 1, 0, 0}));
  progress.clear();
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_SPI, firmware.Path(), &progress), 0);
  EXPECT_TRUE(log_.Contains("Found Cypress FX3 Flash Programmer"));
  EXPECT_TRUE(log_.Contains("FX3 firmware programming to SPI started. Please wait..."));
  EXPECT_TRUE(log_.Contains("Programming to SPI completed"));
  EXPECT_EQ(progress, (std::vector<int>{0, 57, 85, 99, 100}));
  // 110 ms of settling after each success, and 15 erase polls 10 ms apart for the sector's 150 ms.
  EXPECT_EQ(clock_.Elapsed(), 2 * std::chrono::milliseconds(110) + std::chrono::milliseconds(150));

  // The old firmware runs until the power is cycled; then the new one reports its version.
  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  EXPECT_TRUE(names.empty());
  Device(kPaxi).PowerCycle();
  auto camera = Camera(kPaxi);
  std::string version;
  ASSERT_EQ(OxGetUSBFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "25.01.00.00");
}

TEST_F(Fx3Upgrade, SearchOutcomes) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  // Nothing on the bus: ten attempts, each after a second of looking at the bus.
  EXPECT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage), -1);
  EXPECT_EQ(SearchAttempts(), 10u);
  EXPECT_NE(searchLog_.find("usbDevice->DeviceCount(): 0\n"), std::string::npos);
  EXPECT_EQ(clock_.Elapsed(), std::chrono::seconds(10));
  EXPECT_TRUE(log_.Contains("FX3 USB BootLoader Device not found"));

  // The boot loader where the flash programmer is needed: the search ends at once.
  ProgramMode();
  const TempFile firmware("camera.img", camemu::BuildCameraFirmwareImage({25, 1, 0, 0}));
  EXPECT_EQ(Upgrade(OX_FX3_TARGET_I2C, firmware.Path()), -1);
  EXPECT_EQ(SearchAttempts(), 1u);
  for (const char* text : {"Found FX3 USB BootLoader instead of Flash Programmer",
                           "For downloading firmware image to I2C, first download Flash Programmer image into RAM",
                           "Flash Programmer device is required for downloading image to I2C",
                           "Flash Programmer image is available in <SuiteUSB Install Path>\\bin directory"}) {
    EXPECT_TRUE(log_.Contains(text)) << text;
  }
  // Any other target takes the boot loader, then is refused.
  EXPECT_EQ(Upgrade(4, firmware.Path()), 1);
  EXPECT_TRUE(log_.Contains("Invalid Media type"));
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x00F3});

  // Only the flash programmer: no boot loader for a RAM download.
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage), 0);
  const auto before = clock_.Elapsed();
  EXPECT_EQ(Upgrade(OX_FX3_TARGET_RAM, firmware.Path()), -1);
  EXPECT_EQ(SearchAttempts(), 10u);
  EXPECT_EQ(clock_.Elapsed() - before, std::chrono::seconds(10));
}

// The boot loader is still enumerating when the upgrade starts right after program mode: the
// search looks again as soon as it is on the bus, once it has enumerated (100 ms).
TEST_F(Fx3Upgrade, SearchWaitsForTheBootLoaderToEnumerate) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  ProgramMode(false);
  EXPECT_TRUE(BootDeviceIds().empty());
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage), 0);
  EXPECT_EQ(SearchAttempts(), 2u);
  EXPECT_NE(searchLog_.find("usbDevice->DeviceCount(): 0\n"), std::string::npos);
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(100 + 110));
  // The flash programmer comes up once it has enumerated in turn.
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x4720});
}

// The sector erase is polled every 10 ms, 300 times: an erase that ends at the last poll
// succeeds, one that takes a millisecond longer fails the download.
TEST_F(Fx3Upgrade, SpiErasePollsSucceedAtTheLastAndFailAfterIt) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  using std::chrono::milliseconds;
  const struct {
    milliseconds erase;
    int result;
    milliseconds elapsed;  // waits of the SPI download
  } cases[] = {{milliseconds(2990), 0, milliseconds(2990 + 110)}, {milliseconds(2991), 7, milliseconds(3000)}};
  const TempFile firmware("camera.img", camemu::BuildCameraFirmwareImage({25, 1, 0, 0}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.erase.count());
    camemu::DeviceConfig config = Preset("paxi");
    config.timing.spiErase = c.erase;
    UseDevices({config});
    ProgramMode();
    ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage), 0);
    const auto before = clock_.Elapsed();
    EXPECT_EQ(Upgrade(OX_FX3_TARGET_SPI, firmware.Path()), c.result);
    EXPECT_EQ(clock_.Elapsed() - before, c.elapsed);
  }
  EXPECT_TRUE(log_.Contains("with error code: SPI_FLASH_ERASE_FAILED"));
  EXPECT_TRUE(log_.Contains("Please verify the connection to external SPI device"));
}

TEST_F(Fx3Upgrade, BadFilesAreRefusedBeforeTheSearch) {
  ProgramMode();
  const Bytes good = camemu::BuildCameraFirmwareImage({25, 1, 0, 0});
  Bytes flipped = good;
  flipped[300] ^= 0x01;
  const TempFile truncated("truncated.img", Bytes(good.begin(), good.end() - 10));
  const TempFile corrupt("flipped.img", flipped);
  const TempFile empty("empty.img", {});
  const struct {
    std::string path;
    int result;
    const char* message;
  } cases[] = {
      {"", -1, "Firmware binary or target not specified"},
      {"/nonexistent/camera.img", -1, "Cannot open firmware file: /nonexistent/camera.img"},
      {std::filesystem::temp_directory_path().string(), -1, "Cannot open firmware file"},
      {empty.Path(), 3, "with error code: INVALID_FWSIGNATURE"},
      {truncated.Path(), 5, "with error code: INCORRECT_IMAGE_LENGTH"},
      {corrupt.Path(), 8, "with error code: CORRUPT_FIRMWARE_IMAGE_FILE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Upgrade(OX_FX3_TARGET_RAM, c.path), c.result) << c.path;
    EXPECT_TRUE(log_.Contains(c.message)) << c.message;
    EXPECT_EQ(searchLog_.find("usbDevice->"), std::string::npos) << c.path;  // no search, no transfer
  }
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x00F3});
}

TEST_F(Fx3Upgrade, I2cBootEepromOnACameraStrappedForIt) {
  SKIP_WITHOUT_FLASH_PROGRAMMER();
  camemu::DeviceConfig config = Preset("paxi");
  config.fx3.bootSource = camemu::Fx3BootConfig::Source::I2cEeprom;
  UseDevices({config});
  ProgramMode();
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, kFlashProgrammerImage), 0);
  const TempFile firmware("camera.img", camemu::BuildCameraFirmwareImage({25, 3, 0, 1}));
  std::vector<int> progress;
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_I2C, firmware.Path(), &progress), 0);
  EXPECT_EQ(progress, (std::vector<int>{40, 80, 99, 100}));
  Device(kPaxi).PowerCycle();
  std::string version;
  ASSERT_EQ(OxGetUSBFirmwareVersion(Camera(kPaxi), version), 0);
  EXPECT_EQ(version, "25.03.00.01");
}

TEST_F(Fx3Upgrade, ProgramModeOnlyForTheOwnCameras) {
  UseDevices({Preset("uvc")});
  auto camera = Camera(0);
  ASSERT_TRUE(camera);
  EXPECT_EQ(OxGotoFX3ProgramMode(camera), -1);
  EXPECT_TRUE(log_.Contains("Cannot Support this Function"));
}

}  // namespace
