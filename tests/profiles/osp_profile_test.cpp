// The profile stored on the camera: the record read from the EEPROM (PAXI) or the
// micro-controller (PAXS), its JSON rendering, the firmware gates and the flag.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <array>
#include <string>

#include "bootdata/bootdata_image.h"
#include "family_fixture.h"

namespace {

using Record = std::array<uint8_t, 84>;
using std::chrono::milliseconds;

void Put16(Record& r, size_t at, uint16_t v) {
  r[at] = static_cast<uint8_t>(v);
  r[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Record& r, size_t at, uint32_t v) {
  Put16(r, at, static_cast<uint16_t>(v));
  Put16(r, at + 2, static_cast<uint16_t>(v >> 16));
}

void StoreChecksum(Record& r) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 78; ++i) sum += r[i];
  Put16(r, 78, static_cast<uint16_t>(sum));
}

// Every rendered field with a value of its own; the bytes the rendering ignores are filled so
// that reading them by mistake shows.
Record KnownRecord() {
  Record r;
  r.fill(0xAA);
  r[0] = 1;                  // flag
  Put16(r, 3, 1280);         // width
  Put16(r, 5, 720);          // height
  r[7] = 0x50;               // YUV 4:2:2
  Put16(r, 9, 1000);         // throughput
  r[11] = 25;                // frame rate
  Put32(r, 12, 100);         // exposure minimum
  Put32(r, 16, 50000);       // exposure maximum
  r[22] = 0x09;              // exposure mode: auto gain
  Put32(r, 23, 20000);       // exposure time
  r[27] = 8;                 // gain
  Put16(r, 28, 0xFE80);      // backlight -1.5 (s7.8)
  r[30] = 0x07;              // white balance manual
  Put16(r, 31, 6500);        // white balance temperature
  Put16(r, 33, 0xF000);      // brightness -1.0 (s3.12)
  Put16(r, 35, 0x1000);      // contrast 1.0
  Put16(r, 37, 0x1800);      // saturation 1.5
  Put16(r, 39, 0x2333);      // gamma 2.2
  Put16(r, 41, 0xE000);      // denoise -2.0
  Put16(r, 43, 0x0800);      // sharpness 0.5
  r[45] = 0x06;              // flip: low two bits 2
  r[46] = 0x36;              // special effect: low four bits 6
  Put16(r, 49, 0x0280);      // zoom 2.5 (s7.8)
  Put16(r, 51, 0x0080);      // pan 0.5
  Put16(r, 53, 0x00C0);      // tilt 0.75
  Put16(r, 57, 0x3C01);      // flicker 60 Hz
  r[59] = 80;                // JPEG quality
  StoreChecksum(r);
  return r;
}

const char kKnownRecordJson[] =
    R"({"ProfileName":"OSPProfile","ProductName":"","GenerateDate":"","ControlMode":"ISP","ProfileVersion":"2",)"
    R"("CameraProfile":{"Width":1280,"Height":720,"Framerate":25,"PixelFormat":"UYVY","Throughput":1000},)"
    R"("UVCProfiles":{"ExposureTime":20000,"ExposureGain":8,"ExposureMode":0,"WhiteBalanceMode":0,)"
    R"("WhiteBalanceTemperature":6500,"BacklightCompensation":216,"Brightness":0,"Contrast":6,"Saturation":24,)"
    R"("Gamma":18,"Sharpness":40,"Zoom":250,"Pan":0,"Tilt":324000},)"
    R"("ISPProfiles":{"ExposureTime":20000,"ExposureMinTime":100,"ExposureMaxTime":50000,"ExposureGain":8,)"
    R"("ExposureMode":2,"WhiteBalanceMode":0,"WhiteBalanceTemperature":6500,"BacklightCompensation":-15,)"
    R"("Brightness":-10,"Contrast":10,"Saturation":15,"Gamma":21,"Denoise":-20,"Sharpness":5,"FlipMode":2,)"
    R"("SpecialEffectMode":2,"Zoom":25,"Pan":5,"Tilt":7,"FlickMode":2,"JpegQual":80}})";

class OspProfileTest : public FamilyTest {
 protected:
  // Where the PAXI camera keeps the record: right behind the bootdata content.
  uint32_t PaxiRecordAddress() {
    const auto header = Device(kPaxi).EepromBytes(0, 125);
    const uint32_t offset = header[1] | header[2] << 8;
    const uint32_t length = header[117] | header[118] << 8 | header[119] << 16 | uint32_t{header[120]} << 24;
    return offset + length;
  }

  void Store(int index, const Record& record) {
    if (index == kPaxi) {
      Device(kPaxi).SetEepromBytes(PaxiRecordAddress(), record);
    } else {
      Device(kPaxs).Mcu().WriteFlash(camemu::PaxsFlashLayout::kBootdataAddr + camemu::PaxsFlashLayout::kOspOffset,
                                     record);
    }
  }

  Record Stored(int index) {
    Record record{};
    const auto bytes = index == kPaxi
                           ? Device(kPaxi).EepromBytes(PaxiRecordAddress(), record.size())
                           : Device(kPaxs).Mcu().ReadFlash(
                                 camemu::PaxsFlashLayout::kBootdataAddr + camemu::PaxsFlashLayout::kOspOffset,
                                 record.size());
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
  }
};

TEST_F(OspProfileTest, RendersEveryFieldOfTheRecordOnBothFamilies) {
  for (int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index);
    auto camera = Camera(index);
    Store(index, KnownRecord());
    std::string config;
    ASSERT_EQ(OxGetOSPProfileConfig(camera, config), 0);
    EXPECT_EQ(config, kKnownRecordJson);
  }
  EXPECT_FALSE(log_.Contains("checksum mismatch"));
}

// An erased record (all ones) renders its 32-bit times as -1: a document the library's own
// schema takes, not 4294967295.
TEST_F(OspProfileTest, AnErasedRecordRendersADocumentTheSchemaTakes) {
  for (int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index);
    auto camera = Camera(index);
    Record erased;
    erased.fill(0xFF);
    Store(index, erased);
    std::string config;
    ASSERT_EQ(OxGetOSPProfileConfig(camera, config), 0);
    rapidjson::Document json;
    json.Parse(config.c_str());
    ASSERT_FALSE(json.HasParseError());
    for (const char* pointer : {"/UVCProfiles/ExposureTime", "/ISPProfiles/ExposureTime",
                                "/ISPProfiles/ExposureMinTime", "/ISPProfiles/ExposureMaxTime"}) {
      const auto* value = rapidjson::Pointer(pointer).Get(json);
      ASSERT_NE(value, nullptr) << pointer;
      EXPECT_EQ(value->GetInt64(), -1) << pointer;
    }
    EXPECT_EQ(OxLoadProfileConfig(camera, config), 0);
  }
}

TEST_F(OspProfileTest, ConversionsOfSingleFields) {
  struct Case {
    size_t offset;
    uint16_t raw;
    bool wide;  // a 16-bit field, else one byte
    const char* pointer;
    int expected;
  };
  const Case cases[] = {
      {33, 0x0000, true, "/UVCProfiles/Brightness", 16},
      {33, 0x0000, true, "/ISPProfiles/Brightness", 0},
      {35, 0xB000, true, "/UVCProfiles/Contrast", 0},  // -5.0
      {28, 0x0F00, true, "/UVCProfiles/BacklightCompensation", 480},
      {28, 0x0F00, true, "/ISPProfiles/BacklightCompensation", 150},
      {43, 0xFE00, true, "/UVCProfiles/Sharpness", 30},
      {39, 0x0666, true, "/UVCProfiles/Gamma", 0},       // 0.4
      {49, 0x0100, true, "/UVCProfiles/Zoom", 100},
      {51, 0x0000, true, "/UVCProfiles/Pan", -647999},  // -647999.5 truncated
      {51, 0x0100, true, "/UVCProfiles/Pan", 648000},
      {22, 0x0C, false, "/UVCProfiles/ExposureMode", 1},
      {22, 0x0C, false, "/ISPProfiles/ExposureMode", 1},
      {22, 0x05, false, "/ISPProfiles/ExposureMode", 0},  // not a listed code
      {30, 0x0F, false, "/UVCProfiles/WhiteBalanceMode", 1},
      {30, 0x0F, false, "/ISPProfiles/WhiteBalanceMode", 1},
      {46, 0x0F, false, "/ISPProfiles/SpecialEffectMode", 4},
      {46, 0x01, false, "/ISPProfiles/SpecialEffectMode", 0},
      {57, 0x000E, true, "/ISPProfiles/FlickMode", 3},
      {57, 0x1234, true, "/ISPProfiles/FlickMode", 0},
  };
  auto paxi = Camera(kPaxi);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    Record record = KnownRecord();
    if (c.wide) {
      Put16(record, c.offset, c.raw);
    } else {
      record[c.offset] = static_cast<uint8_t>(c.raw);
    }
    StoreChecksum(record);
    Store(kPaxi, record);
    std::string config;
    ASSERT_EQ(OxGetOSPProfileConfig(paxi, config), 0);
    rapidjson::Document json;
    json.Parse(config.c_str());
    const auto* value = rapidjson::Pointer(c.pointer).Get(json);
    ASSERT_TRUE(value && value->IsInt());
    EXPECT_EQ(value->GetInt(), c.expected);
  }

  const std::pair<uint8_t, const char*> formats[] = {{0x01, "MJPG"}, {0x00, "NONE"}, {0x51, "NONE"}};
  for (const auto& [code, name] : formats) {
    Record record = KnownRecord();
    record[7] = code;
    StoreChecksum(record);
    Store(kPaxi, record);
    std::string config;
    ASSERT_EQ(OxGetOSPProfileConfig(paxi, config), 0);
    EXPECT_NE(config.find(std::string("\"PixelFormat\":\"") + name + "\""), std::string::npos) << config;
  }
}

TEST_F(OspProfileTest, AChecksumMismatchWarnsAndRendersAllTheSame) {
  const std::pair<int, const char*> cases[] = {
      {kPaxi, "profile checksum mismatch, [0x"},
      {kPaxs, "Profile checksum mismatch, [0x"},
  };
  for (const auto& [index, warning] : cases) {
    auto camera = Camera(index);
    Record record = KnownRecord();
    const uint16_t sum = static_cast<uint16_t>(record[78] | record[79] << 8);
    Put16(record, 78, static_cast<uint16_t>(sum + 1));
    Store(index, record);
    std::string config;
    ASSERT_EQ(OxGetOSPProfileConfig(camera, config), 0);
    EXPECT_EQ(config, kKnownRecordJson);
    EXPECT_TRUE(log_.Contains(warning));
  }
  EXPECT_TRUE(log_.Contains(fmt::format("0x{:04X}", KnownRecord()[78] | KnownRecord()[79] << 8)));
}

TEST_F(OspProfileTest, ARecordBehindTheFirstEepromBlockIsReadFromTheSecond) {
  auto paxi = Camera(kPaxi);
  // Content from 0x200 for 0xFE00 bytes: the record starts at 0x10000, register 0 of 0x55.
  const std::array<uint8_t, 4> length = {0x00, 0xFE, 0x00, 0x00};
  Device(kPaxi).SetEepromBytes(117, length);
  ASSERT_EQ(PaxiRecordAddress(), 0x10000u);
  Store(kPaxi, KnownRecord());
  std::string config;
  ASSERT_EQ(OxGetOSPProfileConfig(paxi, config), 0);
  EXPECT_EQ(config, kKnownRecordJson);
}

TEST_F(OspProfileTest, FlagWrittenAndReadOnBothFamilies) {
  for (int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index);
    auto camera = Camera(index);
    const milliseconds before = clock_.Elapsed();
    ASSERT_EQ(OxSetOSPProfileFlag(camera, OX_OSP_PROFILE_FLAG_1), 0);
    EXPECT_EQ(clock_.Elapsed() - before, milliseconds(100));
    const Record stored = Stored(index);
    EXPECT_EQ(stored[0], 1);
    uint32_t sum = 0;
    for (size_t i = 0; i < 78; ++i) sum += stored[i];
    EXPECT_EQ(stored[78] | stored[79] << 8, static_cast<int>(sum & 0xFFFF));  // the firmware keeps it valid

    OX_OSP_PROFILE_FLAG flag = OX_OSP_PROFILE_FLAG_0;
    ASSERT_EQ(OxGetOSPProfileFlag(camera, flag), 0);
    EXPECT_EQ(flag, OX_OSP_PROFILE_FLAG_1);

    ASSERT_EQ(OxResetOSPProfileConfig(camera), 0);
    ASSERT_EQ(OxGetOSPProfileFlag(camera, flag), 0);
    EXPECT_EQ(flag, OX_OSP_PROFILE_FLAG_RESET);
  }
}

TEST_F(OspProfileTest, FirmwareGates) {
  struct Case {
    const char* what;
    bool paxi;
    std::array<uint8_t, 4> version;
    bool passes;
    const char* message;
  };
  const Case cases[] = {
      {"bridge 24.07.03.00", true, {24, 7, 3, 0}, true, ""},
      {"bridge 24.07.02.99", true, {24, 7, 2, 99}, false,
       "OSP profile only support USB firmware version higher than 24.07.03.00."},
      {"micro-controller 24.07.01.00", false, {24, 7, 1, 0}, true, ""},
      {"micro-controller 24.06.30.00", false, {24, 6, 30, 0}, false,
       "OSP profile only support PAXS firmware version higher than 24.07.01.00."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto paxi = Preset("paxi");
    auto paxs = Preset("paxs");
    (c.paxi ? paxi.firmware : paxs.mcuFirmware) = c.version;
    UseDevices({paxi, paxs});
    auto camera = Camera(c.paxi ? kPaxi : kPaxs);
    LogCapture log;
    std::string config;
    OX_OSP_PROFILE_FLAG flag{};
    const int expected = c.passes ? 0 : -1;
    EXPECT_EQ(OxGetOSPProfileConfig(camera, config), expected);
    EXPECT_EQ(OxGetOSPProfileFlag(camera, flag), expected);
    EXPECT_EQ(OxSetOSPProfileFlag(camera, OX_OSP_PROFILE_FLAG_0), expected);
    if (!c.passes) {
      EXPECT_TRUE(log.Contains(c.message));
    }
  }
}

TEST_F(OspProfileTest, VersionTwoHeadersAndPlainCamerasHaveNoProfile) {
  auto paxi = Preset("paxi");
  paxi.header = camemu::HeaderKind::V2;
  UseDevices({paxi, Preset("paxs"), Preset("uvc")});
  auto camera = Camera(kPaxi);
  const uint64_t flagRequests = ExtensionTransfers(kPaxi, 7);
  std::string config = "unchanged";
  OX_OSP_PROFILE_FLAG flag{};
  EXPECT_EQ(OxGetOSPProfileConfig(camera, config), -1);
  EXPECT_EQ(OxGetOSPProfileFlag(camera, flag), -1);
  EXPECT_EQ(OxSetOSPProfileFlag(camera, OX_OSP_PROFILE_FLAG_1), -1);
  EXPECT_EQ(config, "unchanged");
  EXPECT_EQ(ExtensionTransfers(kPaxi, 7), flagRequests);
  EXPECT_TRUE(log_.Contains("OSP profile only support header v3 or higher."));

  EXPECT_EQ(OxGetOSPProfileConfig(Camera(kUvc), config), -1);
  EXPECT_TRUE(log_.Contains("Generic USB Camera: Cannot Support this Function: OxGetOSPProfileConfig"));
}

}  // namespace
