// The legacy functions without a camera, and the frame-stamp decoding.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "camemu/fx3_firmware.h"
#include "firmware_test_support.h"
#include "legacy/hardware_id.h"
#include "legacy/time_stamp.h"
#include "legacy/wide_text.h"
#include "legacy_fixture.h"

namespace {

class LegacyGlobalTest : public LegacyTest {
 protected:
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The process id in the name keeps separate test processes from sharing a file. Every path is
    // recorded so TearDown deletes it.
    const auto path = std::filesystem::temp_directory_path() / ("legacy_" + name + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files_.push_back(path);
    return path.string();
  }
  void TearDown() override {
    // The files are removed before the base teardown releases the handle and the emulated devices.
    for (const auto& f : files_) std::filesystem::remove(f);
    LegacyTest::TearDown();
  }
  std::vector<std::filesystem::path> files_;
};

TEST(LegacyHardwareId, IdsAtTheirPlacesOrAnError) {
  struct Case {
    const wchar_t* text;
    bool parses;
    uint16_t vendor;
    uint16_t product;
  };
  // Each ID is four hex digits at a fixed place after vid_ and &pid_, and trailing text such as
  // &mi_00 is ignored. A short product ID, a bare vid_ or a non-hex digit throws instead.
  const Case cases[] = {
      {L"vid_1234&pid_ABCD", true, 0x1234, 0xABCD},
      {L"vid_04b4&pid_00f3&mi_00", true, 0x04B4, 0x00F3},
      {L"vid_1234&pid_AB", false, 0, 0},  // too short for the product ID
      {L"vid_", false, 0, 0},
      {L"vid_12G4&pid_ABCD", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orvix::legacy::Narrow(c.text));
    uint16_t vendor = 0;
    uint16_t product = 0;
    if (c.parses) {
      orvix::legacy::ParseHardwareId(c.text, vendor, product);
      EXPECT_EQ(vendor, c.vendor);
      EXPECT_EQ(product, c.product);
    } else {
      // After a throw both outputs must still hold 0, so nothing partial is written before the
      // whole text is checked.
      EXPECT_THROW(orvix::legacy::ParseHardwareId(c.text, vendor, product), std::logic_error);
      EXPECT_EQ(vendor, 0);
      EXPECT_EQ(product, 0);
    }
  }
}

TEST(LegacyTimeStamp, BigEndianFrameCountThenTimestamp) {
  struct Case {
    std::array<uint8_t, 8> payload;
    uint32_t frames;
    uint32_t stamp;
  };
  // The first four bytes are the frame count and the last four the time stamp, both big-endian: 00
  // 00 01 02 is 258 and 00 01 00 00 is 65536. The second row checks that the top bit is not taken
  // as a sign.
  const Case cases[] = {
      {{0x00, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00}, 258, 65536},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01}, 0xFFFFFFFF, 0x80000001},
  };
  for (const auto& c : cases) {
    const auto stamp = orvix::legacy::ParseTimeStamp(c.payload);
    EXPECT_EQ(stamp.frameCount, c.frames);
    EXPECT_EQ(stamp.timestamp, c.stamp);
  }
}

TEST_F(LegacyGlobalTest, SdkVersionWritesNineBytes) {
  char buffer[16];
  // Filling with 0x7F shows which bytes the call writes.
  std::memset(buffer, 0x7F, sizeof buffer);
  EXPECT_EQ(OcGetOrvixSDKVersion(buffer), 0);
  // Eight characters plus the terminator, nine bytes, are written; every byte after them must
  // still be 0x7F.
  EXPECT_EQ(std::memcmp(buffer, "25.3.0.1", 9), 0);
  for (size_t i = 9; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x7F);
}

TEST_F(LegacyGlobalTest, LogLevelOutsideZeroToFiveSwitchesTheLoggerOff) {
  const struct {
    int level;
    spdlog::level::level_enum expected;
  } cases[] = {{0, spdlog::level::trace}, {5, spdlog::level::critical}, {9, spdlog::level::off},
               {-1, spdlog::level::off}};
  // Levels 0 to 5 map onto trace up to critical, and 9 and -1 both switch the logger off.
  for (const auto& c : cases) {
    OcSetLogLevel(c.level);
    EXPECT_EQ(orvix::logging::Legacy()->level(), c.expected);
  }
  // Leaves the logger at the fixture's level instead of off from the last case.
  OcSetLogLevel(0);
}

TEST_F(LegacyGlobalTest, HeaderFilesFillTheRecordAndZeroWhatIsMissing) {
  OxHeaderV2 v2;
  std::memset(&v2, 0xEE, sizeof v2);
  // A file shorter than the record: the rest is zero, not what the record held before.
  ASSERT_EQ(OcGetBootdataHeaderFromFile(&v2, WriteFile("short", {2, 0x34, 0x12}).c_str()), 0);
  EXPECT_EQ(v2.headerVersion, 2);
  // Unary plus passes the field to the comparison as a plain integer value.
  EXPECT_EQ(+v2.contentOffset, 0x1234);
  EXPECT_EQ(+v2.pllBootdataLen, 0);
  EXPECT_EQ(OcGetBootdataHeaderFromFile(&v2, "/nonexistent/bootdata.bin"), -1);
  EXPECT_TRUE(log_.Contains("Open Bootdata File Fail! binfile path=/nonexistent/bootdata.bin"));

  // A PAXS image: BinInfo (version, then control and bootdata sections), control bytes, header.
  std::vector<uint8_t> image = {1, 2, 3, 4, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 125, 0, 0, 0,  // BinInfo
                                0xC0, 0xC1, 0xC2};                                           // control
  // A 125-byte header, the length BinInfo gives. Its second and third bytes, 0x80 and 0x00, form
  // the little-endian content offset 0x0080.
  std::vector<uint8_t> header(125, 0);
  header[0] = 3;
  header[1] = 0x80;
  image.insert(image.end(), header.begin(), header.end());
  OxHeaderV3 v3{};
  // The reader steps over BinInfo and the three control bytes to find the header, and logs the
  // four version bytes as 1.2.3.4.
  ASSERT_EQ(OcGetPAXSBootdataHeaderV3FromFile(&v3, WriteFile("paxs", image).c_str()), 0);
  EXPECT_EQ(v3.headerVersion, 3);
  EXPECT_EQ(+v3.contentOffset, 0x0080);
  EXPECT_TRUE(log_.Contains("Bin file verison: 1.2.3.4"));

  // A control section that runs past the end of the file.
  image[8] = 0xFF;
  image[9] = 0xFF;
  std::memset(&v3, 0xEE, sizeof v3);
  EXPECT_EQ(OcGetPAXSBootdataHeaderV3FromFile(&v3, WriteFile("cut", image).c_str()), -1);
  EXPECT_EQ(v3.headerVersion, 0xEE);  // untouched
}

TEST_F(LegacyGlobalTest, FirmwareDownloadReportsOnTheConsole) {
  using testing::internal::CaptureStderr;
  using testing::internal::CaptureStdout;
  using testing::internal::GetCapturedStderr;
  using testing::internal::GetCapturedStdout;
  VirtualClock clock;  // the search's pauses
  const std::string image = WriteFile("camera.img", camemu::BuildCameraFirmwareImage({25, 1, 0, 0}));
  struct Case {
    int target;
    bool programMode;
    int result;
    const char* out;
    const char* err;
  };
  // RAM without program mode finds no bootloader device. I2C in program mode asks for the flash
  // programmer image first. RAM in program mode succeeds.
  const Case cases[] = {
      {OZ_FW_TARGET_RAM, false, -1, "", "Error: FX3 USB BootLoader Device not found \n"},
      {OZ_FW_TARGET_I2C, true, -1, "Info : Flash Programmer device is required for downloading image to I2C \n",
       "Error: For downloading firmware image to I2C ,first download Flash Programmer image into RAM\n"},
      {OZ_FW_TARGET_RAM, true, 0, "Info : Programming to RAM completed\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // Fresh devices for each case, so a camera left in program mode by one case does not carry
    // into the next.
    UseDevices({camemu::PresetConfig("paxi")});
    if (c.programMode) {
      // The camera is switched to program mode through a handle that is then closed; the download
      // itself takes no handle.
      EXPECT_EQ(OcGotoProgramMode(Open(0)), 0);
      OcClose(cam_);
    }
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(OcStartFWDownload(c.target, image.c_str()), c.result);
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    // Standard output only has to contain the expected line, while standard error must match
    // exactly and is empty on success.
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(LegacyGlobalTest, FirmwareDownloadAnswersTheDownloadsResult) {
  // A null path is refused with -1.
  EXPECT_EQ(OcStartFWDownload(OZ_FW_TARGET_RAM, nullptr), -1);
  // Not a boot image: refused with the download's own result code, nothing sent.
  const int result = OcStartFWDownload(OZ_FW_TARGET_RAM, ORVIXSDK_SOURCE_DIR "/CMakeLists.txt");
  // A positive code comes from the download itself, unlike the -1 the SDK gives for its own
  // checks.
  EXPECT_GT(result, 0);
}

}  // namespace
