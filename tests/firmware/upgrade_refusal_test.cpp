// Every upgrader against every structural fault of its image, end to end against the emulated
// cameras: each refusal returns its failure, says why, and leaves the device's memories (as the
// emulator holds them) and its transfer counts as they were. Plus one download per boot device at
// a time, and reads the PAXS boot loader answers in place of its application.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <numeric>
#include <span>
#include <thread>

#include "camemu/fx3_firmware.h"
#include "family_fixture.h"
#include "firmware/fx3_boot_image.h"
#include "firmware_test_support.h"
#include "fx3_test_files.h"

namespace {

constexpr size_t kPaxiEeprom = 128 * 1024;
constexpr uint32_t kPaxsFlash = 0x40000;

// A version-3 bootdata header of `size` bytes, the rest of the image after it.
Bytes HeaderV3Image(size_t size) { return Pattern(size, 3); }

// BinInfo and two sections, each at the address given.
Bytes PaxsFile(uint32_t controlAddr, const Bytes& control, uint32_t bootdataAddr, const Bytes& bootdata) {
  Bytes file = {25, 1, 2, 3};
  firmware_images::PutLe32(file, controlAddr);
  firmware_images::PutLe32(file, static_cast<uint32_t>(control.size()));
  firmware_images::PutLe32(file, bootdataAddr);
  firmware_images::PutLe32(file, static_cast<uint32_t>(bootdata.size()));
  file.insert(file.end(), control.begin(), control.end());
  file.insert(file.end(), bootdata.begin(), bootdata.end());
  return file;
}

// A well-formed FX3 boot image of the given sections (sizes in whole words) and entry.
Bytes Fx3Image(const std::vector<std::pair<uint32_t, Bytes>>& sections, uint32_t entry, uint8_t control = 0x1C) {
  Bytes file = {'C', 'Y', control, 0xB0};
  uint32_t sum = 0;
  for (const auto& [address, data] : sections) {
    firmware_images::PutLe32(file, static_cast<uint32_t>(data.size() / 4));
    firmware_images::PutLe32(file, address);
    for (size_t i = 0; i < data.size(); i += 4) {
      sum += uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24;
    }
    file.insert(file.end(), data.begin(), data.end());
  }
  firmware_images::PutLe32(file, 0);
  firmware_images::PutLe32(file, entry);
  firmware_images::PutLe32(file, sum);
  return file;
}

// A file of `size` bytes that takes no disk space: refused by its size, it is never read.
std::string SparseFile(const ImageFolder& folder, uintmax_t size) {
  const std::string path = folder.Write("huge.bin", {});
  std::filesystem::resize_file(path, size);
  return path;
}

struct Refusal {
  const char* name;
  Bytes file;
  const char* message;
};

class UpgradeRefusal : public FamilyTest {
 protected:
  // Each image refused with its reason, no progress and not one transfer to the camera.
  void ExpectRefused(int index, const std::shared_ptr<OxCamera>& camera, std::span<const Refusal> cases) {
    const uint64_t transfers = AllTransfers(index);
    for (const Refusal& c : cases) {
      LogCapture log;
      std::vector<int> progress;
      const auto record = [&](int p) { progress.push_back(p); };
      EXPECT_EQ(OxUpgradeSensorFW(camera, folder_.Write("image.bin", c.file), record), -1) << c.name;
      EXPECT_TRUE(log.Contains(c.message)) << c.name;
      EXPECT_FALSE(log.Contains("Bin Version")) << c.name;
      EXPECT_TRUE(progress.empty()) << c.name;
      EXPECT_EQ(AllTransfers(index), transfers) << c.name;
    }
  }

  ImageFolder folder_;
};

TEST_F(UpgradeRefusal, PaxiImagesThatCannotBeBootdata) {
  auto camera = Camera(kPaxi);
  const Refusal cases[] = {
      {"empty", {}, "Firmware file is empty"},
      {"60 bytes inside the version-3 header", HeaderV3Image(60), "shorter than its 125-byte version-3 header"},
      {"one byte short of the version-3 header", HeaderV3Image(124), "shorter than its 125-byte version-3 header"},
      {"one byte short of the version-2 header", Pattern(143, 2), "shorter than its 144-byte version-2 header"},
      {"erased memory", Bytes(4096, 0xFF), "starts with header version 255"},
      {"header version 0", Pattern(4096, 0), "starts with header version 0"},
      {"a byte larger than the EEPROM", HeaderV3Image(kPaxiEeprom + 1), "larger than the 131072-byte EEPROM"},
  };
  const Bytes before = Device(kPaxi).EepromBytes(0, kPaxiEeprom);
  ExpectRefused(kPaxi, camera, cases);
  EXPECT_EQ(Device(kPaxi).EepromBytes(0, kPaxiEeprom), before);
  // The smallest images that can be right are taken.
  EXPECT_EQ(OxUpgradeSensorFW(camera, folder_.Write("v3.bin", HeaderV3Image(125)), {}), 0);
  EXPECT_EQ(OxUpgradeSensorFW(camera, folder_.Write("v2.bin", Pattern(144, 2)), {}), 0);
  EXPECT_EQ(Device(kPaxi).EepromBytes(0, 144), Pattern(144, 2));
}

TEST_F(UpgradeRefusal, PaxsImagesThatCannotBeProgrammed) {
  auto camera = Camera(kPaxs);
  ASSERT_EQ(OxCleanSensorFW(camera), 0);  // the loader runs, unlocked, the flash erased
  const Bytes control = PaxsControl(300);
  const Bytes bootdata = BootdataImage(0x300, {}, "PAXS-AR0234");
  Bytes shortened = PaxsFile(0, control, 0x10000, bootdata);
  shortened.pop_back();
  Bytes wrapping = PaxsFile(0, control, 0x10000, bootdata);
  std::fill(wrapping.begin() + 16, wrapping.begin() + 20, 0xFF);  // the lengths' sum wraps 32 bits
  const Refusal cases[] = {
      {"empty", {}, "shorter than its 20-byte BinInfo"},
      {"BinInfo cut short", Bytes(19, 0), "shorter than its 20-byte BinInfo"},
      {"a byte short of its sections", shortened, "is shorter than its sections"},
      {"lengths past the file", wrapping, "is shorter than its sections"},
      {"empty control section", PaxsFile(0, {}, 0x10000, bootdata), "empty control section"},
      {"empty bootdata section", PaxsFile(0, control, 0x10000, {}), "empty bootdata section"},
      {"empty sections", PaxsFile(0, {}, 0x10000, {}), "empty control section"},
      {"bootdata overlapping the control section", PaxsFile(0, control, 0x100, bootdata), "overlap"},
      {"control overlapping the bootdata section", PaxsFile(0x10100, control, 0x10000, bootdata), "overlap"},
      {"control past the flash", PaxsFile(kPaxsFlash - 100, control, 0x10000, bootdata),
       "control section (0x0003ff9c, 0x0000012c bytes) runs past the 262144-byte flash"},
      {"bootdata past the flash", PaxsFile(0, control, kPaxsFlash - 0x100, bootdata), "bootdata section"},
      {"bootdata wrapping the address space", PaxsFile(0, control, 0xFFFFFF00, bootdata), "runs past"},
      {"bootdata without a version-3 header", PaxsFile(0, control, 0x10000, Pattern(0x300, 2)),
       "does not start with a version-3 header"},
      {"bootdata shorter than its header", PaxsFile(0, control, 0x10000, HeaderV3Image(124)),
       "does not start with a version-3 header"},
      {"larger than BinInfo and the flash", PaxsFile(0, control, 0x10000, Bytes(kPaxsFlash, 3)),
       "larger than its BinInfo and the 262144-byte flash"},
  };
  const Bytes before = Device(kPaxs).Mcu().ReadFlash(0, kPaxsFlash);
  ExpectRefused(kPaxs, camera, cases);
  EXPECT_EQ(Device(kPaxs).Mcu().ReadFlash(0, kPaxsFlash), before);
  EXPECT_TRUE(Device(kPaxs).Mcu().InBootLoader());
  // Sections that touch, the bootdata ending at the end of the flash: taken.
  const Bytes last = BootdataImage(0x100, {}, "PAXS-AR0234");
  const Bytes edge = PaxsFile(0x10000 - 300, control, kPaxsFlash - 0x100, last);
  ASSERT_EQ(OxUpgradeSensorFW(camera, folder_.Write("edge.bin", edge), {}), 0);
  EXPECT_EQ(Device(kPaxs).Mcu().ReadFlash(kPaxsFlash - 0x100, 0x100), last);
}

// A file larger than any image of its upgrader is refused by its size: a gibibyte is never read.
TEST_F(UpgradeRefusal, OversizedFilesAreNeverRead) {
  const std::string huge = SparseFile(folder_, uintmax_t{1} << 30);
  LogCapture log;
  EXPECT_EQ(OxUpgradeSensorFW(Camera(kPaxi), huge, {}), -1);
  EXPECT_TRUE(log.Contains("Firmware file of 1073741824 bytes is larger than the 131072-byte EEPROM"));
  EXPECT_EQ(OxUpgradeSensorFW(Camera(kPaxs), huge, {}), -1);
  EXPECT_TRUE(log.Contains("Firmware file of 1073741824 bytes is larger than its BinInfo"));
  std::string out;
  EXPECT_EQ(UpgradeFx3(OX_FX3_TARGET_SPI, huge, {}, out), 5);
  EXPECT_EQ(out.find("usbDevice->"), std::string::npos);
  EXPECT_TRUE(log.Contains("Firmware file of 1073741824 bytes is larger than any FX3 target takes"));
  EXPECT_TRUE(log.Contains("with error code: INCORRECT_IMAGE_LENGTH"));
}

// An image carries no sensor's ID: the upgrade stamps the one in the sensor's fuses, and a sensor
// whose fuses read as zeros gets nothing stamped.
TEST_F(UpgradeRefusal, FuseIdFromTheSensorOrNone) {
  const std::array<uint8_t, 16> zeros{};
  const Bytes image = BootdataImage(0x1000, zeros, "PAXI-AR0822");
  for (const bool fused : {true, false}) {
    SCOPED_TRACE(fused);
    camemu::DeviceConfig config = Preset("paxi");
    if (!fused) config.sensor.fuseId = zeros;
    UseDevices({config});
    auto camera = Camera(kPaxi);
    LogCapture log;
    ASSERT_EQ(OxUpgradeSensorFW(camera, folder_.Write("paxi.bin", image), {}), 0);
    const Bytes stamped = Device(kPaxi).EepromBytes(5, 16);
    if (fused) {
      EXPECT_EQ(stamped, Bytes(config.sensor.fuseId.begin(), config.sensor.fuseId.end()));
      std::string uid;
      ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0);
      EXPECT_NE(uid, std::string(32, '0'));
    } else {
      EXPECT_TRUE(log.Contains("Get Unique Sensor ID Fail!"));
      EXPECT_FALSE(log.Contains("Get Unique Sensor ID: "));
      EXPECT_EQ(stamped, Bytes(16, 0));
      std::string uid = "unchanged";
      EXPECT_EQ(OxGetSensorUniqueID(camera, uid), -1);  // neither the header nor the sensor has one
      EXPECT_EQ(uid, "unchanged");
    }
    EXPECT_TRUE(log.Contains("DownloadBootdata Completed."));
  }
}

// Two upgrades of one PAXI camera from two threads take their turns: both succeed, and the
// EEPROM holds the whole of one image, whose version the camera then reports.
TEST_F(UpgradeRefusal, SensorUpgradesOfOneCameraTakeTurns) {
  const auto& fuse = Preset("paxi").sensor.fuseId;
  Bytes first = BootdataImage(0x2000, fuse, "PAXI-AR0822");
  Bytes second = first;
  second[103] = 26;  // sensor firmware 26.01.02.03, checksums made again
  firmware_images::PutLe16(second, 101, std::accumulate(second.begin(), second.begin() + 101, 0u) % 65535);
  firmware_images::PutLe16(second, 123, std::accumulate(second.begin(), second.begin() + 122, 0u) % 65535);
  const std::string paths[] = {folder_.Write("first.bin", first), folder_.Write("second.bin", second)};
  auto camera = Camera(kPaxi);
  int results[2] = {-1, -1};
  std::thread other([&] { results[1] = OxUpgradeSensorFW(camera, paths[1], {}); });
  results[0] = OxUpgradeSensorFW(camera, paths[0], {});
  other.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  const Bytes eeprom = Device(kPaxi).EepromBytes(0, first.size());
  ASSERT_TRUE(eeprom == first || eeprom == second);
  std::string version;
  ASSERT_EQ(OxGetSensorFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, eeprom == first ? "25.01.02.03" : "26.01.02.03");
}

// The FX3 boot devices of one PAXI camera: the boot loader in program mode, and a stand-in flash
// programmer (an emulator firmware image the camera is told to take for one).
class Fx3Refusal : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    programmer_ = camemu::BuildCameraFirmwareImage({9, 9, 9, 9});
    orvix::fx3::Fx3BootImage image;
    ASSERT_EQ(orvix::fx3::ParseFx3BootImage(programmer_, image), 0);
    const size_t n = programmer_.size();
    const uint32_t sum = uint32_t{programmer_[n - 4]} | uint32_t{programmer_[n - 3]} << 8 |
                         uint32_t{programmer_[n - 2]} << 16 | uint32_t{programmer_[n - 1]} << 24;
    camemu::DeviceConfig config = Preset("paxi");
    config.fx3.flashProgrammers.push_back({image.entry, sum});
    UseDevices({config});
    auto camera = Camera(kPaxi);
    ASSERT_EQ(OxGotoFX3ProgramMode(camera), 0);
    OxClose(camera);
    camemu::device_clock::Advance(camemu::DeviceTiming{}.reenumerate);
  }
  std::string File(const Bytes& bytes) { return folder_.Write("fx3.img", bytes); }
  int Upgrade(int target, const std::string& path, const std::function<void(int)>& progress = {}) {
    return UpgradeFx3(target, path, progress, searchLog_);
  }
  // The boot loader's RAM, both of its memories.
  Bytes BootLoaderRam() {
    Bytes ram = Device(kPaxi).Fx3BootLoaderRam(0, 16 * 1024);
    const Bytes sysmem = Device(kPaxi).Fx3BootLoaderRam(0x40000000, 512 * 1024);
    ram.insert(ram.end(), sysmem.begin(), sysmem.end());
    return ram;
  }
  void ExpectRefused(int target, const Refusal& c, int code) {
    LogCapture log;
    std::vector<int> progress;
    EXPECT_EQ(Upgrade(target, File(c.file), [&](int p) { progress.push_back(p); }), code) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name;
    EXPECT_TRUE(progress.empty()) << c.name;
    EXPECT_EQ(searchLog_.find("usbDevice->"), std::string::npos) << c.name;  // no search, no transfer
  }

  Bytes programmer_;
  ImageFolder folder_;
  std::string searchLog_;
};

TEST_F(Fx3Refusal, RamImagesOutsideTheFx3Ram) {
  const Bytes word(4, 0xA5), block(2048, 0x5A);
  const struct {
    Refusal refusal;
    int code;
  } cases[] = {
      {{"past the instruction TCM", Fx3Image({{0x3FFC, Bytes(8, 1)}}, 0x3FFC), "outside the FX3's RAM"}, 5},
      {{"between the memories", Fx3Image({{0x10000000, word}}, 0x10000000), "outside the FX3's RAM"}, 5},
      {{"past system RAM", Fx3Image({{0x4007FC00, block}}, 0x4007FC00), "Section at 0x4007fc00 of 2048 bytes"}, 5},
      {{"a good section, then one past RAM", Fx3Image({{0x40000000, block}, {0x40080000, word}}, 0x40000000),
        "Section at 0x40080000 of 4 bytes is outside the FX3's RAM"},
       5},
      {{"overlapping sections", Fx3Image({{0x40000000, block}, {0x40000400, block}}, 0x40000000), "overlap"}, 6},
  };
  for (const auto& c : cases) ExpectRefused(OX_FX3_TARGET_RAM, c.refusal, c.code);
  EXPECT_EQ(BootLoaderRam(), Bytes(16 * 1024 + 512 * 1024, 0));
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x00F3});
}

TEST_F(Fx3Refusal, FlashAndEepromImagesLargerThanTheirMemory) {
  ASSERT_EQ(Upgrade(OX_FX3_TARGET_RAM, File(programmer_)), 0);
  ASSERT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x4720});
  const Bytes before = Device(kPaxi).Fx3BootMemory();
  // 16 MiB and 2 KiB: the page index would wrap onto the start of the flash.
  const size_t overFlash = size_t{16} * 1024 * 1024 + 2048 - 24;
  const Refusal spi = {"past the SPI page index", Fx3Image({{0x40000000, Bytes(overFlash, 0)}}, 0x40000000),
                       "Firmware file of 16779264 bytes is larger than any FX3 target takes (16777216 bytes)"};
  ExpectRefused(OX_FX3_TARGET_SPI, spi, 5);
  const Refusal unnamed = {"no EEPROM in the control byte", Fx3Image({{0x40000000, Bytes(64, 1)}}, 0x40000000, 0x00),
                           "names no I2C EEPROM size"};
  ExpectRefused(OX_FX3_TARGET_I2C, unnamed, 9);
  // Control 0x04: 4 KiB parts, eight of them.
  const Refusal eeprom = {"past eight 4 KiB EEPROMs", Fx3Image({{0x40000000, Bytes(8 * 4096, 1)}}, 0x40000000, 0x04),
                          "larger than the 32768 bytes of I2C EEPROM"};
  ExpectRefused(OX_FX3_TARGET_I2C, eeprom, 5);
  EXPECT_EQ(Device(kPaxi).Fx3BootMemory(), before);
  EXPECT_EQ(BootDeviceIds(), std::vector<uint16_t>{0x4720});
}

// Two RAM downloads to one boot loader at once: the second is refused while the first runs, and
// the camera then runs the image whose download reported success.
TEST_F(Fx3Refusal, OneDownloadAtATime) {
  const std::string first = folder_.Write("first.img", camemu::BuildCameraFirmwareImage({25, 1, 0, 0}));
  const std::string second = folder_.Write("second.img", camemu::BuildCameraFirmwareImage({26, 2, 0, 0}));
  int secondResult = 0;
  bool started = false;
  LogCapture log;
  const int firstResult = OxUpgradeFX3FW(OX_FX3_TARGET_RAM, first, [&](int) {
    if (started) return;
    started = true;
    std::thread([&] { secondResult = OxUpgradeFX3FW(OX_FX3_TARGET_RAM, second, {}); }).join();
  });
  EXPECT_EQ(firstResult, 0);
  EXPECT_EQ(secondResult, -1);
  EXPECT_TRUE(log.Contains("Another FX3 firmware download is running: one device is upgraded at a time"));
  camemu::device_clock::Advance(camemu::DeviceTiming{}.reenumerate);
  std::string version;
  ASSERT_EQ(OxGetUSBFirmwareVersion(Camera(kPaxi), version), 0);
  EXPECT_EQ(version, "25.01.00.00");
  // Once the first has ended, a download runs again.
  ASSERT_EQ(OxGotoFX3ProgramMode(Camera(kPaxi)), 0);
  camemu::device_clock::Advance(camemu::DeviceTiming{}.reenumerate);
  EXPECT_EQ(OxUpgradeFX3FW(OX_FX3_TARGET_RAM, second, {}), 0);
  camemu::device_clock::Advance(camemu::DeviceTiming{}.reenumerate);
  ASSERT_EQ(OxGetUSBFirmwareVersion(Camera(kPaxi), version), 0);
  EXPECT_EQ(version, "26.02.00.00");
}

// Reads of the PAXS micro-controller: what its application answers is a value; what its boot
// loader answers in its place (the header NACK 0x51, then the bus's fill bytes) is a failure.
class LoaderAnswers : public FamilyTest {
 protected:
  using Read = std::function<int(const std::shared_ptr<OxCamera>&)>;
  struct NamedRead {
    std::string name;
    Read read;
  };
  // Every read of the camera's micro-controller, and of the AP1302 it relays, that the
  // application answers.
  static std::vector<NamedRead> McuReads() {
    std::vector<NamedRead> reads = {
        {"PAXS firmware version", [](auto& c) { std::string v; return OxGetPAXSFirmwareVersion(c, v); }},
        {"MCU type", [](auto& c) { OX_MCU_TYPE t; return OxGetMCUType(c, t); }},
        {"header version", [](auto& c) { return OxGetHeaderVersion(c) >= 0 ? 0 : -1; }},
        {"header", [](auto& c) { auto h = std::make_unique<OxHeaderV3>(); return OxGetBootdataHeaderV3(c, h); }},
        {"sensor firmware version", [](auto& c) { std::string v; return OxGetSensorFirmwareVersion(c, v); }},
        {"sensor unique ID", [](auto& c) { std::string v; return OxGetSensorUniqueID(c, v); }},
        {"profile flag", [](auto& c) { OX_OSP_PROFILE_FLAG f; return OxGetOSPProfileFlag(c, f); }},
        {"max FPS", [](auto& c) { uint8_t v; return OxGetMaxFPS(c, v); }},
        {"throughput", [](auto& c) { uint16_t v; return OxGetThroughPut(c, v); }},
        {"current gain", [](auto& c) { uint8_t v; return OxGetCurrentGain(c, v); }},
        {"current exposure", [](auto& c) { uint32_t v; return OxGetCurrentExposure(c, v); }},
        {"frame count", [](auto& c) { uint8_t v; return OxGetFrameCount(c, v); }},
        {"timestamp", [](auto& c) { float v; return OxGetTimestamp(c, v); }},
        {"sensor format", [](auto& c) { int w, h; std::string f; return OxGetSensorFormat(c, w, h, f); }},
        {"relayed AP1302 register", [](auto& c) { uint16_t v; return OxAP1302I2CRead(c, 0x0000, v); }},
        {"generic I2C read", [](auto& c) { uint8_t b[4]; return OxGenericI2CRead(c, 0x48, 2, 0x3000, 4, b); }},
    };
    for (int p = OX_ISP_BRIGHTNESS; p <= OX_ISP_EHDR_MAXIMUM; ++p) {
      reads.push_back({"ISP property " + std::to_string(p), [p](auto& c) {
                         int value, flag;
                         return OxGetISPImageProcessing(c, static_cast<OX_ISP_IMAGE_PROPERTIES>(p), value, flag);
                       }});
    }
    return reads;
  }
};

TEST_F(LoaderAnswers, EveryMcuReadFailsWhileTheLoaderRuns) {
  auto camera = Camera(kPaxs);
  std::vector<NamedRead> reads;
  for (NamedRead& r : McuReads()) {
    if (r.read(camera) == 0) reads.push_back(std::move(r));  // what the application answers
  }
  ASSERT_GE(reads.size(), 30u);
  ASSERT_EQ(OxCleanSensorFW(camera), 0);
  ASSERT_TRUE(Device(kPaxs).Mcu().InBootLoader());
  for (const NamedRead& r : reads) {
    LogCapture log;
    EXPECT_NE(r.read(camera), 0) << r.name;
    EXPECT_TRUE(log.Contains("was answered by the micro-controller's boot loader: its application is not running"))
        << r.name;
  }
  // The case: nothing is made of the NACK byte, the caller's text stays as it was.
  std::string version = "unchanged";
  EXPECT_EQ(OxGetPAXSFirmwareVersion(camera, version), -1);
  EXPECT_EQ(version, "unchanged");
  // The loader's own answers still pass: an upgrade programs, verifies and restarts.
  const ImageFolder folder;
  const std::array<uint8_t, 16> fuse = {0x12, 0x34, 0x56, 0x78};
  const Bytes bootdata = BootdataImage(0x300, fuse, "PAXS-AR0234");
  const std::string image = folder.Write("paxs.bin", PaxsImage(PaxsControl(300), bootdata));
  ASSERT_EQ(OxUpgradeSensorFW(camera, image, {}), 0);
  for (const NamedRead& r : reads) EXPECT_EQ(r.read(camera), 0) << r.name;
}

// Answers shaped like the loader's are values while the application runs: it does not answer the
// loader's probe.
TEST_F(LoaderAnswers, LoaderShapedValuesOfTheApplicationAreValues) {
  auto camera = Camera(kPaxs);
  const uint16_t words[] = {0x51FF, 0xFFFF, 0x5100, 0x52FF};
  for (const uint16_t word : words) {
    Device(kPaxs).Mcu().SetRegister(0x3108, word);
    uint16_t throughput = 0;
    EXPECT_EQ(OxGetThroughPut(camera, throughput), 0) << word;
    EXPECT_EQ(throughput, word);
  }
  Device(kPaxs).Mcu().SetRegister(0x310A, 0x51FF);
  uint8_t fps = 0;
  EXPECT_EQ(OxGetMaxFPS(camera, fps), 0);
  EXPECT_EQ(fps, 0xFF);
}

}  // namespace
