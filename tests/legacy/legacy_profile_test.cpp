// The on-camera profile record through the C functions: where it sits, its checksum both ways,
// and its legacy profile document.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "legacy_fixture.h"

namespace {

using nlohmann::json;

// Stores `value` little-endian across two bytes, low byte at `at` and high byte at `at + 1`. For
// example, 1920 = 0x0780 becomes 0x80 then 0x07.
void Put16(OzOSPProfile& r, size_t at, uint16_t value) {
  r.bytes[at] = static_cast<uint8_t>(value);
  r.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Adds bytes 0 to 77, everything before the checksum field at 78–79, wrapping modulo 65536. The
// checksum is therefore never part of its own sum.
uint16_t Sum(const OzOSPProfile& r) {
  uint16_t sum = 0;
  for (size_t i = 0; i < 78; ++i) sum = static_cast<uint16_t>(sum + r.bytes[i]);
  return sum;
}

// A record with known fields and the checksum that matches them.
OzOSPProfile KnownRecord() {
  // Value-initialised, so every byte not set below is zero and still counts toward the checksum.
  OzOSPProfile r{};
  r.bytes[0] = 0x01;               // flag
  Put16(r, 3, 1920);               // width
  Put16(r, 5, 1080);               // height
  r.bytes[7] = 0x50;               // YUV 4:2:2
  Put16(r, 9, 0x1234);             // throughput
  r.bytes[11] = 30;                // frame rate
  r.bytes[22] = 0x0C;              // exposure mode: auto
  Put16(r, 23, 0x1170);            // exposure time 70000 = 0x00011170
  // High half of the exposure time, so bytes 23–26 hold 70000 little-endian: 0x70, 0x11, 0x01,
  // 0x00.
  Put16(r, 25, 0x0001);
  r.bytes[27] = 8;                 // gain
  Put16(r, 28, 0x0100);            // backlight 1.0
  r.bytes[30] = 0x0F;              // white balance: auto
  Put16(r, 31, 5000);
  Put16(r, 33, 0xF000);            // brightness -1.0
  Put16(r, 35, 0x1000);            // contrast 1.0
  Put16(r, 37, 0x1000);            // saturation 1.0
  Put16(r, 39, 0x2333);            // gamma 2.2
  Put16(r, 41, 0x0000);            // denoise
  Put16(r, 43, 0x0000);            // sharpness
  r.bytes[45] = 0x02;              // flip
  r.bytes[46] = 0x03;              // effect
  Put16(r, 49, 0x0100);            // zoom 1.0
  Put16(r, 51, 0x0080);            // pan 0.5
  Put16(r, 53, 0x0080);            // tilt 0.5
  Put16(r, 57, 0x3C01);            // flicker
  r.bytes[59] = 90;                // JPEG quality
  r.bytes[70] = 0xA5;              // a byte no reader interprets
  // Written last because Sum reads every field set above. A field changed after this line would
  // leave the record with a mismatched checksum.
  Put16(r, 78, Sum(r));
  return r;
}

class LegacyProfileTest : public LegacyTest {
 protected:
  // The PAXI record's EEPROM address: right behind the bootdata content.
  uint32_t PaxiRecordAddress(OrvixCam* cam) {
    OxHeaderV3 header{};
    EXPECT_EQ(OcGetBootdataHeaderV3(cam, &header), 0);
    // The record starts at the first byte past the content, with the sum taken in 32 bits. A later
    // test moves this address to 0x10000 by changing contentLen alone.
    return uint32_t{header.contentOffset} + header.contentLen;
  }
  // 80 bytes is the whole record, checksum included.
  std::vector<uint8_t> Eeprom(uint32_t address) { return Device(kPaxi).EepromBytes(address, 80); }
  void SetEeprom(uint32_t address, const OzOSPProfile& r) {
    Device(kPaxi).SetEepromBytes(address, std::span<const uint8_t>(r.bytes, sizeof r.bytes));
  }
};

// 0x01 from OcCheckOSPProfile is what a stored record with a matching checksum yields here. The
// read-back must match the EEPROM byte for byte.
TEST_F(LegacyProfileTest, PaxiRecordIsWrittenBehindTheContentAndReadBack) {
  OrvixCam* cam = Open(kPaxi);
  const uint32_t at = PaxiRecordAddress(cam);
  const OzOSPProfile written = KnownRecord();
  ASSERT_EQ(OcSetOSPProfile(cam, &written), 0);
  EXPECT_EQ(Eeprom(at), std::vector<uint8_t>(written.bytes, written.bytes + 80));
  EXPECT_EQ(OcCheckOSPProfile(cam), 0x01);

  OzOSPProfile read{};
  EXPECT_EQ(OcGetOSPProfile(cam, &read), 0);
  EXPECT_EQ(std::vector<uint8_t>(read.bytes, read.bytes + 80), Eeprom(at));
  EXPECT_FALSE(log_.Contains("checksum mismatch"));
}

// The stored checksum is one more than the true sum, so the exact pair of values in both log lines
// is known in advance.
TEST_F(LegacyProfileTest, ChecksumMismatchWarnsOnReadAndRefusesTheWrite) {
  OrvixCam* cam = Open(kPaxi);
  const uint32_t at = PaxiRecordAddress(cam);
  OzOSPProfile stored = KnownRecord();
  const uint16_t sum = Sum(stored);
  Put16(stored, 78, static_cast<uint16_t>(sum + 1));
  SetEeprom(at, stored);

  OzOSPProfile read{};
  // A bad checksum on read only warns: the call still succeeds and returns the stored bytes, as
  // byte 59 shows.
  EXPECT_EQ(OcGetOSPProfile(cam, &read), 0);  // the record all the same
  EXPECT_EQ(read.bytes[59], 90);
  char expected[80];
  // The computed sum comes first and the stored checksum second; the read message starts with a
  // capital P.
  std::snprintf(expected, sizeof expected, "Profile checksum mismatch, [0x%04X] <-> [0x%04X]", sum, sum + 1);
  EXPECT_TRUE(log_.Contains(expected));

  OzOSPProfile changed = stored;
  changed.bytes[59] = 50;
  // `changed` carries the stale checksum sum + 1 copied from `stored`, which no longer matches its
  // own bytes, so the write is refused and the EEPROM keeps `stored`.
  EXPECT_EQ(OcSetOSPProfile(cam, &changed), -1);
  // The write message starts with a lowercase p and pairs the new record's own sum with its stale
  // checksum field.
  std::snprintf(expected, sizeof expected, "profile checksum mismatch, [0x%04X] <-> [0x%04X]", Sum(changed), sum + 1);
  EXPECT_TRUE(log_.Contains(expected));
  EXPECT_EQ(Eeprom(at), std::vector<uint8_t>(stored.bytes, stored.bytes + 80));
}

TEST_F(LegacyProfileTest, RecordBehindContentEndingAt64KiBLivesInTheUpperBlock) {
  OrvixCam* cam = Open(kPaxi);
  // Move the content's end to 0x10000 (the header's checksums do not matter here).
  OxHeaderV3 header{};
  ASSERT_EQ(OcGetBootdataHeaderV3(cam, &header), 0);
  // Makes contentOffset + contentLen exactly 0x10000, so the record address lands on the first
  // byte above 64 KiB.
  header.contentLen = 0x10000u - header.contentOffset;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  // The header is written raw at EEPROM address 0, where the library reads it on the next call.
  Device(kPaxi).SetEepromBytes(0, std::span<const uint8_t>(bytes, sizeof header));

  const OzOSPProfile written = KnownRecord();
  ASSERT_EQ(OcSetOSPProfile(cam, &written), 0);
  EXPECT_EQ(Eeprom(0x10000), std::vector<uint8_t>(written.bytes, written.bytes + 80));
  EXPECT_EQ(OcCheckOSPProfile(cam), 0x01);
}

// The preset is changed to a version-2 header, and UseDevices makes it the only device, hence
// Open(0).
TEST_F(LegacyProfileTest, VersionTwoHeaderHasNoProfile) {
  auto config = camemu::PresetConfig("paxi");
  config.header = camemu::HeaderKind::V2;
  UseDevices({config});
  OrvixCam* cam = Open(0);
  const OzOSPProfile written = KnownRecord();
  OzOSPProfile read{};
  EXPECT_EQ(OcSetOSPProfile(cam, &written), -1);
  EXPECT_EQ(OcGetOSPProfile(cam, &read), -1);
  EXPECT_TRUE(log_.Contains("ISP profile only support header v3 or higher."));
  // Without a v3 header, OcCheckOSPProfile reports 0 rather than the 0x01 of a valid record.
  EXPECT_EQ(OcCheckOSPProfile(cam), 0);
}

// Each expected value traces to a field of KnownRecord. For example, exposure time 70000 comes
// from bytes 23–26, exposure mode 12 is 0x0C at byte 22, and brightness 0xF000 read as signed is
// −4096, which is −1.0 at 4096 per unit.
TEST_F(LegacyProfileTest, DocumentRendersTheRecordInLegacyUnits) {
  OrvixCam* cam = Open(kPaxi);
  SetEeprom(PaxiRecordAddress(cam), KnownRecord());
  std::string text;
  ASSERT_EQ(OcGetOSPProfileConfig(cam, &text), 0);
  const json profile = json::parse(text).at("OTPProfile");
  EXPECT_EQ(profile.at("ControlMode"), "ISP");
  const json& stream = profile.at("CameraProfile");
  EXPECT_EQ(stream.at("Width"), 1920);
  EXPECT_EQ(stream.at("Height"), 1080);
  EXPECT_EQ(stream.at("Framerate"), 30);
  EXPECT_EQ(stream.at("PixelFormat"), "UYVY");
  const json& isp = profile.at("ISPProfiles");
  EXPECT_EQ(isp.at("AE_EXP_TIME"), 70000);
  EXPECT_EQ(isp.at("AE_EXP_MODE"), 12);
  EXPECT_EQ(isp.at("AWB_MODE"), true);
  EXPECT_DOUBLE_EQ(isp.at("Brightness").get<double>(), -1.0);
  EXPECT_DOUBLE_EQ(isp.at("Contrast").get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(isp.at("Zoom_CTX").get<double>(), 0.5);
  EXPECT_EQ(isp.at("Flick_Mode"), 0x3C01);
  EXPECT_EQ(isp.at("Effect_Mode"), 3);
  const json& uvc = profile.at("UVCProfiles");
  EXPECT_EQ(uvc.at("Brightness"), 0);  // -1.0 is the bottom of the UVC range
  EXPECT_EQ(uvc.at("Contrast"), 6);
  EXPECT_EQ(uvc.at("Pan"), 0);
  EXPECT_EQ(uvc.at("Exp_Auto"), true);
}

TEST_F(LegacyProfileTest, DocumentIsWrittenBackIntoTheRecord) {
  OrvixCam* cam = Open(kPaxi);
  const uint32_t at = PaxiRecordAddress(cam);
  SetEeprom(at, KnownRecord());
  std::string text;
  ASSERT_EQ(OcGetOSPProfileConfig(cam, &text), 0);
  // Reading the document and writing it straight back must leave all 80 bytes unchanged, including
  // byte 70, which no reader interprets, and the checksum.
  EXPECT_EQ(OcSetOSPProfileConfig(cam, text.c_str()), 0);  // unchanged round trip
  const OzOSPProfile known = KnownRecord();
  EXPECT_EQ(Eeprom(at), std::vector<uint8_t>(known.bytes, known.bytes + 80));

  json document = json::parse(text);
  document["OTPProfile"]["ISPProfiles"]["Brightness"] = 0.5;
  document["OTPProfile"]["ISPProfiles"]["AWB_MODE"] = false;
  document["OTPProfile"]["CameraProfile"]["PixelFormat"] = "MJPG";
  EXPECT_EQ(OcSetOSPProfileConfig(cam, document.dump().c_str()), 0);
  OzOSPProfile read{};
  ASSERT_EQ(OcGetOSPProfile(cam, &read), 0);
  // Brightness 0.5 at 4096 per unit is 2048 = 0x0800, matching the −1.0 ↔ 0xF000 pairing read
  // earlier.
  EXPECT_EQ(read.bytes[33] | read.bytes[34] << 8, 0x0800);
  // Turning AWB off changes byte 30 from 0x0F to 0x07, which clears only bit 0x08.
  EXPECT_EQ(read.bytes[30], 0x07);
  EXPECT_EQ(read.bytes[7], 0x01);
  EXPECT_EQ(read.bytes[9] | read.bytes[10] << 8, 0x1234);  // not in the document: kept
  EXPECT_EQ(read.bytes[70], 0xA5);
  // The write recomputes the checksum over the new bytes.
  EXPECT_EQ(read.bytes[78] | read.bytes[79] << 8, Sum(read));
}

// The three documents are unparsable text, one with no OTPProfile, and one whose OTPProfile lacks
// required keys. Each must return −1 and leave the EEPROM record as it was.
TEST_F(LegacyProfileTest, BadDocumentsChangeNothing) {
  OrvixCam* cam = Open(kPaxi);
  const uint32_t at = PaxiRecordAddress(cam);
  SetEeprom(at, KnownRecord());
  json missing = json::parse(R"({"OTPProfile":{"CameraProfile":{"Width":640,"Height":480,"Framerate":30,
                                 "PixelFormat":"MJPG"},"ISPProfiles":{"AE_EXP_TIME":1}}})");
  const std::string documents[] = {"not json", R"({"ProfileName":"x"})", missing.dump()};
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    EXPECT_EQ(OcSetOSPProfileConfig(cam, document.c_str()), -1);
    const OzOSPProfile known = KnownRecord();
    EXPECT_EQ(Eeprom(at), std::vector<uint8_t>(known.bytes, known.bytes + 80));
  }
  EXPECT_TRUE(log_.Contains("Save ProfileSetting Fail!."));
  // A null document on write and a null output string on read both fail with −1.
  EXPECT_EQ(OcSetOSPProfileConfig(cam, nullptr), -1);
  EXPECT_EQ(OcGetOSPProfileConfig(cam, nullptr), -1);
}

// On PAXS the record can be read and rendered, but a write is refused, and a second read must
// return the same 80 bytes as the first.
TEST_F(LegacyProfileTest, PaxsShowsTheRecordButDoesNotTakeIt) {
  OrvixCam* cam = Open(kPaxs);
  OzOSPProfile read{};
  EXPECT_EQ(OcGetOSPProfile(cam, &read), 0);
  std::string text;
  EXPECT_EQ(OcGetOSPProfileConfig(cam, &text), 0);
  EXPECT_TRUE(json::parse(text).contains("OTPProfile"));
  // The record at 0x4100 is flash behind the header: the application refuses writes there.
  OzOSPProfile written = KnownRecord();
  EXPECT_EQ(OcSetOSPProfile(cam, &written), -1);
  EXPECT_TRUE(log_.Contains("Save ProfileSetting Fail!."));
  OzOSPProfile after{};
  EXPECT_EQ(OcGetOSPProfile(cam, &after), 0);
  EXPECT_EQ(std::vector<uint8_t>(after.bytes, after.bytes + 80), std::vector<uint8_t>(read.bytes, read.bytes + 80));
}

}  // namespace
