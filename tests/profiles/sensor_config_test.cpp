// The sensor configuration snapshot: export from both families, decode into JSON, and the
// decoded document loaded back as a profile.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "family_fixture.h"
#include "profile_text.h"
#include "temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A snapshot file: the name and version fields, then one record per (address, value).
Bytes SnapshotFile(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& records) {
  Bytes file(35, 0);
  std::memcpy(file.data(), name.data(), std::min<size_t>(name.size(), 19));
  std::memcpy(file.data() + 20, "25.10.2", 7);
  for (const auto& [address, value] : records) {
    file.insert(file.end(), {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }
  return file;
}

// The words holding header bytes first..first + size - 1 with `text` NUL-padded in them (the
// neighbouring bytes of the first and last word zero).
std::vector<std::pair<uint16_t, uint16_t>> TextWords(uint16_t first, const std::string& text, size_t size) {
  std::map<uint16_t, uint16_t> words;
  for (size_t i = 0; i < size; ++i) {
    const uint32_t at = first + i;
    const uint16_t byte = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    words[static_cast<uint16_t>(at & ~1u)] |= at % 2 == 0 ? static_cast<uint16_t>(byte << 8) : byte;
  }
  return {words.begin(), words.end()};
}

// Address -> value of a snapshot file, in file order.
std::vector<std::pair<uint16_t, uint16_t>> Records(const Bytes& file) {
  std::vector<std::pair<uint16_t, uint16_t>> records;
  for (size_t at = 35; at + 4 <= file.size(); at += 4) {
    records.emplace_back(static_cast<uint16_t>(file[at] | file[at + 1] << 8),
                         static_cast<uint16_t>(file[at + 2] << 8 | file[at + 3]));
  }
  return records;
}

class SensorConfig : public FamilyTest {
 protected:
  rapidjson::Document Decode(const Bytes& file) {
    const std::string json = files_.Path("config.json");
    EXPECT_EQ(OxDecodeSensorConfig(files_.Write("config.bin", file), json), 0);
    rapidjson::Document document;
    document.Parse(ReadTextFile(json).c_str());
    EXPECT_TRUE(document.IsObject());
    return document;
  }

  // Exports the camera, decodes the file and loads the result back into the camera as a profile.
  rapidjson::Document RoundTrip(const std::shared_ptr<OxCamera>& camera) {
    const std::string bin = files_.Path("export.bin");
    const std::string json = files_.Path("export.json");
    EXPECT_EQ(OxExportSensorConfig(camera, bin), 0);
    EXPECT_EQ(OxDecodeSensorConfig(bin, json), 0);
    const std::string text = ReadTextFile(json);
    EXPECT_EQ(OxLoadProfileConfig(camera, text), 0);
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
  }

  TempFiles files_;
};

const rapidjson::Value* At(const rapidjson::Document& document, const char* pointer) {
  return rapidjson::Pointer(pointer).Get(document);
}

int IntAt(const rapidjson::Document& document, const char* pointer) {
  const auto* value = At(document, pointer);
  EXPECT_TRUE(value && value->IsInt()) << pointer;
  return value && value->IsInt() ? value->GetInt() : -999999;
}

std::string TextAt(const rapidjson::Document& document, const char* pointer) {
  const auto* value = At(document, pointer);
  EXPECT_TRUE(value && value->IsString()) << pointer;
  return value && value->IsString() ? value->GetString() : "";
}

TEST_F(SensorConfig, IspExportFileLayoutAndWords) {
  auto paxi = Camera(kPaxi);
  const std::string bin = files_.Path("paxi.bin");
  ASSERT_EQ(OxExportSensorConfig(paxi, bin), 0);
  const Bytes file = files_.Read("paxi.bin");

  ASSERT_GE(file.size(), 35u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "PAXI AR0822 Camera");  // 18 characters
  EXPECT_EQ(file[18], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 20)), "25.10.2");
  EXPECT_EQ((file.size() - 35) % 4, 0u);

  std::map<uint16_t, uint16_t> words;
  for (const auto& [address, value] : Records(file)) words[address] = value;
  for (uint16_t address : {0x2000, 0x2002, 0x2004, 0x500C, 0x500E, 0x5010, 0x6034, 0x6036}) {
    EXPECT_TRUE(words.count(address)) << std::hex << address;
  }
  EXPECT_EQ(words[0x2000], 1920);  // the register as the AP1302 holds it
  // Header words come from the EEPROM: byte 0 high, byte 1 low.
  const auto header = Device(kPaxi).EepromBytes(0, 128);
  EXPECT_EQ(words[0x0000], header[0] << 8 | header[1]);
  EXPECT_EQ(words[0x007E], header[126] << 8 | header[127]);
  EXPECT_FALSE(words.count(0x0080));
}

TEST_F(SensorConfig, McuExportReadsItsFiveRangesInOrder) {
  auto paxs = Camera(kPaxs);
  ASSERT_EQ(OxExportSensorConfig(paxs, files_.Path("paxs.bin")), 0);
  std::vector<uint16_t> expected;
  for (const auto& [first, last] : {std::pair{0x3000, 0x300A}, {0x3100, 0x318E}, {0x5000, 0x503E}, {0x4000, 0x414E},
                                    {0x5100, 0x513E}}) {
    for (int address = first; address <= last; address += 2) expected.push_back(static_cast<uint16_t>(address));
  }
  std::vector<uint16_t> addresses;
  std::map<uint16_t, uint16_t> words;
  for (const auto& [address, value] : Records(files_.Read("paxs.bin"))) {
    addresses.push_back(address);
    words[address] = value;
  }
  EXPECT_EQ(addresses, expected);
  EXPECT_EQ(words[0x3102], McuRegister(0x3102));
  EXPECT_EQ(words[0x313E], McuRegister(0x313E));
}

TEST_F(SensorConfig, ANameOfTwentyCharactersKeepsNineteen) {
  auto paxi = Preset("paxi");
  paxi.identity.friendlyName = "PAXI AR0822 Camera Extended";
  UseDevices({paxi});
  ASSERT_EQ(OxExportSensorConfig(Camera(0), files_.Path("long.bin")), 0);
  const Bytes file = files_.Read("long.bin");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 20), std::string("PAXI AR0822 Camera ") + '\0');
}

TEST_F(SensorConfig, IspRoundTripLoadsAsAProfile) {
  auto paxi = Camera(kPaxi);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_BRIGHTNESS, 5), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_CONTRAST, -20), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_GAIN, 8), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_BACKLIGHT_COMPENSATION, -15), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_FLICK, 2), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_ZOOM, 25), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_WHITE_BALANCE_MODE, 0), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxi, OX_ISP_EXPOSURE_TIME, 100000), 0);
  std::unique_ptr<OxHeaderV3> header = std::make_unique<OxHeaderV3>();
  ASSERT_EQ(OxGetBootdataHeaderV3(paxi, header), 0);

  const auto json = RoundTrip(paxi);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Brightness"), 5);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Contrast"), -20);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/ExposureGain"), 8);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/BacklightCompensation"), -15);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/FlickMode"), 2);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Zoom"), 25);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/WhiteBalanceMode"), 0);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/ExposureTime"), 100000);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Gamma"), 22);
  EXPECT_EQ(IntAt(json, "/CameraProfile/Width"), 1920);
  EXPECT_TRUE(At(json, "/MIPIFreq"));
  EXPECT_EQ(TextAt(json, "/ProductName"), "PAXI AR0822 Camera");
  EXPECT_EQ(TextAt(json, "/ISPHeader/ProductName"), header->productName);
  EXPECT_EQ(TextAt(json, "/ISPHeader/FixChecksum"), fmt::format("0x{:04x}", uint16_t{header->fixChecksum}));
  EXPECT_EQ(IntAt(json, "/ISPHeader/ContentLength"), static_cast<int>(header->contentLen));
  EXPECT_EQ(TextAt(json, "/ISPHeader/BuildDate"), "24-07-01 12:00:00");
}

TEST_F(SensorConfig, McuRoundTripLoadsAsAProfile) {
  auto paxs = Camera(kPaxs);
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_BRIGHTNESS, -5), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_CONTRAST, 40), 0);  // stored as 0x9000
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_BACKLIGHT_COMPENSATION, 5), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_SHARPNESS, -20), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_FLICK, 2), 0);
  ASSERT_EQ(OxSetISPImageProcessing(paxs, OX_ISP_GAIN, 8), 0);
  ASSERT_EQ(OxSetOSPProfileFlag(paxs, OX_OSP_PROFILE_FLAG_1), 0);

  const auto json = RoundTrip(paxs);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Brightness"), -5);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Contrast"), 40);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/BacklightCompensation"), 5);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/Sharpness"), -20);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/FlickMode"), 2);
  EXPECT_EQ(IntAt(json, "/ISPProfiles/ExposureGain"), 8);
  EXPECT_EQ(IntAt(json, "/CameraInfo/Year"), 24);
  EXPECT_EQ(IntAt(json, "/CameraInfo/Month"), 7);
  EXPECT_EQ(TextAt(json, "/ISPHeader/ProductName"), "PAXS-AR0234");
  EXPECT_EQ(TextAt(json, "/ISPHeader/ProfileCheck"), "0x01");
}

TEST_F(SensorConfig, DecodedFieldsAndConversions) {
  struct Case {
    const char* name;  // decides the family through the product configuration
    std::vector<std::pair<uint16_t, uint16_t>> records;
    const char* pointer;
    const char* expected;  // the JSON value as text
  };
  const Case cases[] = {
      {"PAXI cam", {{0x7000, 0x1800}}, "/ISPProfiles/Brightness", "15"},
      {"PAXS cam", {{0x313E, 0x1800}}, "/ISPProfiles/Brightness", "5"},
      {"PAXI cam", {{0x7000, 0x1000}, {0x7000, 0xF800}}, "/ISPProfiles/Brightness", "-5"},  // the last record wins
      {"PAXI cam", {{0x700A, 0x2333}}, "/ISPProfiles/Gamma", "22"},
      {"PAXI cam", {{0x501A, 0xFE80}}, "/ISPProfiles/BacklightCompensation", "-15"},
      {"PAXS cam", {{0x3130, 0x0F80}}, "/ISPProfiles/BacklightCompensation", "5"},
      {"PAXS cam", {{0x3144, 0xA000}}, "/ISPProfiles/Contrast", "50"},
      {"PAXI cam", {{0x1010, 0x0280}}, "/ISPProfiles/Zoom", "25"},
      {"PAXI cam", {{0x5440, 0x3C01}}, "/ISPProfiles/FlickMode", "2"},
      {"PAXI cam", {{0x5440, 0x1234}}, "/ISPProfiles/FlickMode", "4660"},
      {"PAXS cam", {{0x317C, 0x3C01}}, "/ISPProfiles/FlickMode", "2"},
      {"PAXI cam", {{0x5002, 0x029C}}, "/ISPProfiles/ExposureMode", "1"},
      {"PAXI cam", {{0x5100, 0x1157}}, "/ISPProfiles/WhiteBalanceMode", "0"},
      {"PAXI cam", {{0x5006, 0x0800}}, "/ISPProfiles/ExposureGain", "8"},
      {"PAXI cam", {{0x500C, 0x0001}, {0x500E, 0x86A0}}, "/ISPProfiles/ExposureTime", "100000"},
      {"PAXI cam", {{0x500C, 0x0001}}, "/ISPProfiles/ExposureTime", "null"},  // a word has no record
      {"PAXI cam", {}, "/ISPProfiles/Brightness", "null"},
      {"PAXI cam", {{0x6132, 1000 << 6}}, "/CameraProfile/Throughput", "1000"},
      {"PAXI cam", {{0x2020, 0x1E00}}, "/CameraProfile/Framerate", "30"},
      {"PAXI cam", {{0x2012, 0x0050}}, "/CameraProfile/PixelFormat", "\"UYVY\""},
      {"PAXS cam", {{0x3104, 0x0001}}, "/CameraProfile/PixelFormat", "\"MJPG\""},
      {"PAXI cam", {{0x2012, 0x0003}}, "/CameraProfile/PixelFormat", "\"NONE\""},
      {"PAXI cam", {{0x100C, 0x0006}}, "/ISPProfiles/FlipMode", "6"},
      {"PAXI cam", {{0x6034, 0x0320}}, "/MIPIFreq", "800"},
      {"PAXS cam", {{0x3000, 0x1807}}, "/CameraInfo/Month", "7"},
      {"PAXI cam", {{0x006C, 0x0018}, {0x006E, 0x0701}, {0x0070, 0x0905}, {0x0072, 0x0300}}, "/ISPHeader/BuildDate",
       "\"24-07-01 09:05:03\""},
      {"PAXS cam", {{0x406C, 0x0018}, {0x406E, 0x0701}, {0x4070, 0x0905}}, "/ISPHeader/BuildDate", "null"},
      {"PAXI cam", {{0x0064, 0x0020}, {0x0066, 0x0900}}, "/ISPHeader/FixChecksum", "\"0x0920\""},
      {"PAXI cam", {{0x0000, 0x0300}}, "/ISPHeader/HeaderVersion", "3"},
      {"PAXI cam", {{0x0000, 0x0300}, {0x0002, 0x0200}}, "/ISPHeader/ContentOffset", "512"},
      {"PAXI cam", {{0x0066, 0x0001}, {0x0068, 0x0200}}, "/ISPHeader/RMFWVersion", "\"1.2\""},
      {"PAXI cam", {{0x0074, 0x0000}, {0x0076, 0x2000}, {0x0078, 0x0000}}, "/ISPHeader/ContentLength", "8192"},
      {"PAXI cam", TextWords(21, "PAXI", 64), "/ISPHeader/ProductName", "\"PAXI\""},
      {"PAXS cam", TextWords(0x4015, "PAXS", 64), "/ISPHeader/ProductName", "\"PAXS\""},
      {"PAXI cam", TextWords(21, "PAXI", 63), "/ISPHeader/ProductName", "null"},
      {"PAXI cam", TextWords(21, "\xE9", 64), "/ISPHeader/ProductName", "\"\xC3\xA9\""},  // read as Latin-1
      {"PAXI cam", TextWords(5, std::string("\x01\x23\xAB", 3), 16), "/ISPHeader/SensorFuseID",
       "\"0123ab00000000000000000000000000\""},
      {"PAXI cam", {{0x007C, 0x12AB}}, "/ISPHeader/ProfileCheck", "\"0xab\""},  // header byte 125
      {"PAXS cam", {{0x4100, 0x0200}}, "/ISPHeader/ProfileCheck", "\"0x02\""},  // the profile flag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    const auto json = Decode(SnapshotFile(c.name, c.records));
    const auto* value = At(json, c.pointer);
    ASSERT_TRUE(value);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value->Accept(writer);
    EXPECT_EQ(std::string(text.GetString()), c.expected);
  }
}

TEST_F(SensorConfig, ANameOfNoProductGivesTheFixedMembersOnly) {
  const auto json = Decode(SnapshotFile("Some Webcam", {{0x7000, 0x1800}, {0x313E, 0x1800}}));
  std::vector<std::string> members;
  for (const auto& member : json.GetObject()) members.emplace_back(member.name.GetString());
  EXPECT_EQ(members, (std::vector<std::string>{"UVCProfiles", "ProfileName", "ProductName", "GenerateDate",
                                               "ControlMode", "ProfileVersion"}));
  EXPECT_EQ(json["UVCProfiles"].MemberCount(), 15u);
  EXPECT_EQ(IntAt(json, "/UVCProfiles/Hue"), 0);
  EXPECT_EQ(TextAt(json, "/ProfileName"), "SensorConfig");
  EXPECT_EQ(TextAt(json, "/ProductName"), "Some Webcam");
  EXPECT_EQ(TextAt(json, "/ControlMode"), "ISP");
}

TEST_F(SensorConfig, DecodedJsonIsIndentedByFourSpaces) {
  Decode(SnapshotFile("Some Webcam", {}));
  const std::string start = "{\n    \"UVCProfiles\": {\n        \"ExposureTime\": 0,\n";
  EXPECT_EQ(ReadTextFile(files_.Path("config.json")).substr(0, start.size()), start);
}

TEST_F(SensorConfig, BadFilesAndPaths) {
  const std::string json = files_.Path("out.json");
  Bytes torn = SnapshotFile("PAXI cam", {{0x7000, 0x1800}});
  torn.resize(torn.size() + 2, 0x12);
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    const char* message;
  };
  const Case cases[] = {
      {"torn record", files_.Write("torn.bin", torn), json, "Fail to read the sensor binary config file."},
      {"shorter than name and version", files_.Write("short.bin", Bytes(34, 0x41)), json,
       "Fail to read the sensor binary config file."},
      {"missing input", files_.Path("missing.bin"), json, "Fail to read the sensor binary config file."},
      {"output in a missing folder", files_.Write("ok.bin", SnapshotFile("PAXI cam", {})),
       files_.Path("missing/out.json"), "Fail to write the json file. Please ensure the json file path is correct."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(OxDecodeSensorConfig(c.input, c.output), -1);
    EXPECT_TRUE(log.Contains(c.message));
  }
  EXPECT_FALSE(files_.Exists("out.json"));  // refused inputs leave the output alone

  auto paxi = Camera(kPaxi);
  EXPECT_EQ(OxExportSensorConfig(paxi, files_.Path("missing/x.bin")), -1);
  EXPECT_TRUE(log_.Contains("Fail to write the sensor binary config file. Please ensure the config path is correct."));

  // A register read that fails ends the export and leaves what was written.
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 6}, 21});
  EXPECT_EQ(OxExportSensorConfig(paxi, files_.Path("partial.bin")), -1);
  const Bytes partial = files_.Read("partial.bin");
  EXPECT_EQ(partial.size(), 35u + 4 * 10);  // two transfers per word
  EXPECT_EQ(OxExportSensorConfig(Camera(kUvc), files_.Path("uvc.bin")), -1);
  EXPECT_TRUE(log_.Contains("Generic USB Camera: Cannot Support this Function: OxExportSensorConfig"));
}

}  // namespace
