// The control objects through the C functions: where each control lands on the device, in which
// encoding, and what each setter refuses.
#include <functional>

#include "legacy_fixture.h"

namespace {

// One setter call, the register it must write, and the exact 16-bit word expected there
// afterwards.
struct WriteCase {
  const char* name;
  int camera;
  std::function<int(OrvixCam*)> write;
  uint16_t reg;
  uint16_t word;
};

class LegacyControlTest : public LegacyTest {
 protected:
  // PAXI controls are read from ISP registers; any other camera index is read from the PAXS MCU
  // registers.
  uint16_t Register(int camera, uint16_t reg) { return camera == kPaxi ? IspRegister(reg) : McuRegister(reg); }
};

TEST_F(LegacyControlTest, ControlsLandInTheirRegistersInTheirEncodings) {
  // Worked encodings: Q4.12 brightness 0.5 is 0.5*4096 = 2048 = 0x0800, and -0.5 is its 16-bit
  // two's complement 0xF800. Contrast -5 gives -20480 = 0xB000, gamma 7.9 gives 32358 = 0x7E66,
  // and Q8.8 backlight -15 gives -3840 = 0xF100. Gain 8 sits in the high byte, throughput 100
  // shifted left by 6 is 6400 = 0x1900, and the JPEG word puts 0x44 above quality 90 = 0x5A.
  const WriteCase cases[] = {
      {"brightness 0.5 Q4.12", kPaxi, [](OrvixCam* c) { return OcSetBrightness(c, 0.5); }, 0x7000, 0x0800},
      {"brightness -0.5 Q4.12", kPaxi, [](OrvixCam* c) { return OcSetBrightness(c, -0.5); }, 0x7000, 0xF800},
      {"brightness 1 range end", kPaxi, [](OrvixCam* c) { return OcSetBrightness(c, 1.0); }, 0x7000, 0x1000},
      {"contrast -5 range end", kPaxi, [](OrvixCam* c) { return OcSetContrast(c, -5.0); }, 0x7002, 0xB000},
      {"gamma 7.9 range end", kPaxi, [](OrvixCam* c) { return OcSetGamma(c, 7.9); }, 0x700A, 0x7E66},
      {"backlight -15 Q8.8 signed", kPaxi, [](OrvixCam* c) { return OcSetBacklightCompensation(c, -15); }, 0x501A,
       0xF100},
      {"gain 8 high byte", kPaxi, [](OrvixCam* c) { return OcSetExposureGain(c, 8); }, 0x5006, 0x0800},
      {"temperature 15000", kPaxi, [](OrvixCam* c) { return OcSetTemperature(c, 15000); }, 0x510A, 15000},
      {"zoom centre x 0.5 Q8.8", kPaxi, [](OrvixCam* c) { return OcSetDigitalZoom_CT_X(c, 0.5); }, 0x118C, 0x0080},
      {"zoom target 8 Q8.8", kPaxi, [](OrvixCam* c) { return OcSetDigitalZoomTarget(c, 8.0); }, 0x1010, 0x0800},
      {"jpeg quality marker", kPaxi, [](OrvixCam* c) { return OcSetJpegQual(c, 90); }, 0x1018, 0x445A},
      {"white balance auto bits", kPaxi, [](OrvixCam* c) { return OcSetAutoWhiteBalanceMode(c, 15); }, 0x5100,
       0x115F},
      {"throughput shifted", kPaxi, [](OrvixCam* c) { return OcSetThroughPut(c, 100); }, 0x6132, 0x1900},
      {"brightness 0.5 offset 1", kPaxs, [](OrvixCam* c) { return OcSetBrightness(c, 0.5); }, 0x313E, 0x1800},
      {"brightness -1 offset 1", kPaxs, [](OrvixCam* c) { return OcSetBrightness(c, -1.0); }, 0x313E, 0x0000},
      {"contrast 5 offset 5", kPaxs, [](OrvixCam* c) { return OcSetContrast(c, 5.0); }, 0x3144, 0xA000},
      {"backlight -15 Q8.8 offset", kPaxs, [](OrvixCam* c) { return OcSetBacklightCompensation(c, -15); }, 0x3130,
       0x0000},
      {"backlight 15 Q8.8 offset", kPaxs, [](OrvixCam* c) { return OcSetBacklightCompensation(c, 15); }, 0x3130,
       0x1E00},
      {"gain 8 plain", kPaxs, [](OrvixCam* c) { return OcSetExposureGain(c, 8); }, 0x3124, 0x0008},
      {"jpeg quality plain", kPaxs, [](OrvixCam* c) { return OcSetJpegQual(c, 90); }, 0x3180, 90},
  };
  // PAXS rows add an offset so the word is never negative: brightness (0.5+1)*4096 = 0x1800, and
  // -1 gives 0. Contrast (5+5)*4096 = 0xA000. Backlight (15+15)*256 = 0x1E00, and -15 gives 0.
  // Gain and JPEG quality are written as plain numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh handle for each case, so each write starts from a newly opened camera.
    OrvixCam* cam = Open(c.camera);
    EXPECT_EQ(c.write(cam), 0);
    EXPECT_EQ(Register(c.camera, c.reg), c.word);
  }
}

TEST_F(LegacyControlTest, ReadsDecodeWhatTheDeviceHolds) {
  OrvixCam* cam = Open(kPaxi);
  // Planting the raw word in the device and reading it through the getter checks the decode:
  // 0x1900 shifted right by 6 is 100.
  Device(kPaxi).SetIspRegister(0x6132, 0x1900);
  unsigned short throughput = 0;
  EXPECT_EQ(OcGetThroughPut(cam, &throughput), 0);
  EXPECT_EQ(throughput, 100);
  // 0xF800 read as signed Q4.12 is -2048/4096 = -0.5.
  Device(kPaxi).SetIspRegister(0x7000, 0xF800);
  double brightness = 0;
  EXPECT_EQ(OcGetBrightness(cam, &brightness), 0);
  EXPECT_DOUBLE_EQ(brightness, -0.5);

  cam = Open(kPaxs);
  // The PAXS backlight offset is undone on read: 0x1E00/256 = 30, minus 15, is 15.
  Device(kPaxs).Mcu().SetRegister(0x3130, 0x1E00);
  double backlight = 0;
  EXPECT_EQ(OcGetBacklightCompensation(cam, &backlight), 0);
  EXPECT_DOUBLE_EQ(backlight, 15.0);
}

TEST_F(LegacyControlTest, SettersRefuseOutOfRangeValuesBeforeAnyTransfer) {
  // A value the setter must refuse, the register that must keep its value, and the log line
  // expected.
  struct Refusal {
    int camera;
    std::function<int(OrvixCam*)> write;
    uint16_t reg;
    const char* message;
  };
  // Range checks cover both ends, e.g. gain 65 on PAXI and gain 0 on PAXS. Field-width checks
  // cover negative values and values one past the field, like throughput 1024 against the 0 ~ 1023
  // field.
  const Refusal cases[] = {
      {kPaxi, [](OrvixCam* c) { return OcSetGamma(c, 8.0); }, 0x700A, "Gamma range: 0.400000 ~ 7.900000x."},
      {kPaxi, [](OrvixCam* c) { return OcSetTemperature(c, 2299); }, 0x510A, "Temperature Range: 2300 ~ 15000 K."},
      {kPaxi, [](OrvixCam* c) { return OcSetExposureGain(c, 65); }, 0x5006, "Exosure Gain Range: 1 ~ 64x."},
      {kPaxs, [](OrvixCam* c) { return OcSetExposureGain(c, 0); }, 0x3124, "Exosure Gain Range: 1 ~ 64x."},
      {kPaxi, [](OrvixCam* c) { return OcSetExposureTime(c, 1000001); }, 0x500E, "Exposure Time range: 1 ~ 1000000 ms."},
      {kPaxi, [](OrvixCam* c) { return OcSetDigitalZoomTarget(c, 8.5); }, 0x1010, "Digital Zoom Range: 1 ~ 8x."},
      {kPaxs, [](OrvixCam* c) { return OcSetBrightness(c, 1.01); }, 0x313E, "Brightness range: -1.000000 ~ 1.000000."},
      {kPaxs, [](OrvixCam* c) { return OcSetDigitalZoom_CT_Y(c, -0.1); }, 0x3170, "Digital Zoom CT Y: 0.0 ~ 1.0."},
      // Values wider than the register field that holds them: cut to fit, they would set another value.
      {kPaxi, [](OrvixCam* c) { return OcSetThroughPut(c, 1024); }, 0x6132,
       "Value 1024 does not fit register 0x6132: 0 ~ 1023."},
      {kPaxi, [](OrvixCam* c) { return OcSetFlipMode(c, 5); }, 0x100C, "Value 5 does not fit register 0x100c: 0 ~ 3."},
      {kPaxi, [](OrvixCam* c) { return OcSetFlipMode(c, -1); }, 0x100C, "Value -1 does not fit register 0x100c"},
      {kPaxi, [](OrvixCam* c) { return OcSetEffectMode(c, 16); }, 0x1016, "Value 16 does not fit register 0x1016: 0 ~ 15."},
      {kPaxi, [](OrvixCam* c) { return OcSetAutoWhiteBalanceMode(c, 0x1F); }, 0x5100,
       "Value 31 does not fit register 0x5100: 0 ~ 15."},
      {kPaxi, [](OrvixCam* c) { return OcSetAutoExposureMode(c, 0x12); }, 0x5002,
       "Value 18 does not fit register 0x5002: 0 ~ 15."},
      {kPaxs, [](OrvixCam* c) { return OcSetAutoExposureMode(c, 0x10002); }, 0x3116,
       "Value 65538 does not fit register 0x3116: 0 ~ 65535."},
      {kPaxs, [](OrvixCam* c) { return OcSetFlipMode(c, 0x10001); }, 0x3162,
       "Value 65537 does not fit register 0x3162: 0 ~ 65535."},
      {kPaxs, [](OrvixCam* c) { return OcSetDigitalZoomType(c, -1); }, 0x3166, "Value -1 does not fit register 0x3166"},
      {kPaxs, [](OrvixCam* c) { return OcSetFlickMode(c, 0x10000); }, 0x317C, "Value 65536 does not fit register 0x317c"},
      {kPaxi, [](OrvixCam* c) { return OcSetISPTestPattern(c, 0x1002); }, 0x600C, "Test pattern 4098 does not fit 0 ~ 4095."},
      {kPaxs, [](OrvixCam* c) { return OcSetExposureMinimum(c, -5); }, 0x310E, "Exposure Minimum must not be negative: -5 us."},
      {kPaxs, [](OrvixCam* c) { return OcSetExposureMaximum(c, -5); }, 0x3112, "Exposure Maximum must not be negative: -5 us."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    OrvixCam* cam = Open(c.camera);
    // The register is read first, so the check holds whatever value the emulated device starts
    // with.
    const uint16_t before = Register(c.camera, c.reg);
    EXPECT_EQ(c.write(cam), -1);
    // An unchanged register shows the refusal came before any write reached the device.
    EXPECT_EQ(Register(c.camera, c.reg), before);
    EXPECT_TRUE(log_.Contains(c.message));
  }
}

TEST_F(LegacyControlTest, ExposureTimeSplitsIntoTwoHalves) {
  OrvixCam* cam = Open(kPaxi);
  // 70000 is 0x11170: the high half 0x0001 goes to 0x500C and the low half 0x1170 to 0x500E, and
  // the read joins them back.
  EXPECT_EQ(OcSetExposureTime(cam, 70000), 0);
  EXPECT_EQ(IspRegister(0x500C), 0x0001);
  EXPECT_EQ(IspRegister(0x500E), 0x1170);
  unsigned int read = 0;
  EXPECT_EQ(OcGetExposureTime(cam, &read), 0);
  EXPECT_EQ(read, 70000u);
  EXPECT_TRUE(log_.Contains("Get Exposure Time : 70000 us."));
}

TEST_F(LegacyControlTest, TestPatternKeepsTheRegistersTopBits) {
  OrvixCam* cam = Open(kPaxi);
  // The top bits 0xA000 are planted first. Setting pattern 2 replaces only the low twelve bits,
  // giving 0xA002.
  Device(kPaxi).SetIspRegister(0x600C, 0xA005);
  EXPECT_EQ(OcSetISPTestPattern(cam, 2), 0);
  EXPECT_EQ(IspRegister(0x600C), 0xA002);
  unsigned int pattern = 0;
  // This getter answers the pattern as its result as well as through the pointer, so 2 is
  // expected, not 0.
  EXPECT_EQ(OcGetISPTestPattern(cam, &pattern), 2);
  EXPECT_EQ(pattern, 2u);
}

TEST_F(LegacyControlTest, AutoGainModeNeedsBridgeFirmware24_07_03_01) {
  struct Case {
    camemu::Family family;
    std::array<uint8_t, 4> bridge;
    int result;
    uint16_t reg;
    uint16_t word;  // the mode register afterwards, when accepted
  };
  const Case cases[] = {
      {camemu::Family::Paxi, {24, 7, 3, 0}, -1, 0x5002, 0},
      {camemu::Family::Paxi, {24, 7, 3, 1}, 0, 0x5002, 0x0299},
      {camemu::Family::Paxs, {24, 7, 3, 0}, -1, 0x3116, 0},
      {camemu::Family::Paxs, {24, 7, 3, 1}, 0, 0x3116, 0x0009},
  };
  for (const auto& c : cases) {
    const bool paxi = c.family == camemu::Family::Paxi;
    SCOPED_TRACE(std::string(paxi ? "paxi " : "paxs ") + std::to_string(c.bridge[3]));
    auto config = camemu::PresetConfig(paxi ? "paxi" : "paxs");
    config.firmware = c.bridge;
    // Replaces the emulated devices with this one edited preset, so index 0 opens it.
    UseDevices({config});
    OrvixCam* cam = Open(0);
    auto& device = camemu::World::Current()->Cameras().at(0)->Inspect();
    // Read before the call so that a refusal can be checked to leave the register unchanged.
    const uint16_t before = paxi ? device.IspRegister(c.reg) : device.Mcu().Register(c.reg);
    EXPECT_EQ(OcSetAutoExposureMode(cam, 9), c.result);
    const uint16_t after = paxi ? device.IspRegister(c.reg) : device.Mcu().Register(c.reg);
    EXPECT_EQ(after, c.result == 0 ? c.word : before);
    if (c.result != 0) { EXPECT_TRUE(log_.Contains("UVC version not support AE mode AUTO_GAIN")); }
  }
}

TEST_F(LegacyControlTest, RecoverDefaultSettingPicksJpegQualityBySpeed) {
  OrvixCam* cam = Open(kPaxs);  // a USB 2 camera
  // Defaults depend on bus speed: JPEG quality is 100 on this USB 2 camera.
  EXPECT_EQ(OcRecoverDefaultSetting(cam), 0);
  EXPECT_EQ(McuRegister(0x3180), 100);
  EXPECT_EQ(McuRegister(0x313E), 0x1000);  // brightness 0 with offset 1

  cam = Open(kPaxi);  // SuperSpeed
  EXPECT_EQ(OcRecoverDefaultSetting(cam), 0);
  // On SuperSpeed the JPEG word carries the 0x44 high byte with quality 233 below it. The default
  // exposure 33333 fits the low half, so the high half is zero.
  EXPECT_EQ(IspRegister(0x1018), 0x4400 | 233);
  EXPECT_EQ(IspRegister(0x500C), 0x0000);
  EXPECT_EQ(IspRegister(0x500E), 33333);
}

TEST_F(LegacyControlTest, RegisterAndI2CAccess) {
  OrvixCam* cam = Open(kPaxi);
  // A 16-bit register write and read, then the same register through the generic I2C read, which
  // returns the word high byte first: 0x01, 0x23.
  EXPECT_EQ(OcUVC_AP1302_I2C_Write(cam, 0x7000, 0x0123), 0);
  unsigned short word = 0;
  EXPECT_EQ(OcUVC_AP1302_I2C_Read(cam, 0x7000, &word), 0);
  EXPECT_EQ(word, 0x0123);
  unsigned char bytes[2] = {};
  EXPECT_EQ(OcGenI2CRead(cam, 0x3D, 2, 0x7000, 2, bytes), 0);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x23);
  // The transfer count under extension-unit key 6 is taken before the read with third argument 3.
  // If it stays the same, the refusal came before any transfer.
  const uint64_t before = Device(kPaxi).TransferCount({camemu::TransferKind::ExtensionUnit, 6});
  EXPECT_EQ(OcGenI2CRead(cam, 0x3D, 3, 0x7000, 2, bytes), -1);
  EXPECT_EQ(Device(kPaxi).TransferCount({camemu::TransferKind::ExtensionUnit, 6}), before);

  // The header version comes back as the call's result itself.
  EXPECT_EQ(OcCheckHeaderVer(cam), 3);
  char uid[33] = {};
  // The sixteen UID bytes as uppercase hex are 32 characters plus the terminator, hence the
  // 33-byte buffer. The first and last pairs match the bytes the camera test reads.
  EXPECT_EQ(OcGetUniqueSensorID(cam, uid), 0);
  EXPECT_STREQ(uid, "4A1C07E390225B610D8F3C74A519C26E");
  OxHeaderV3 header{};
  EXPECT_EQ(OcGetBootdataHeaderV3(cam, &header), 0);
  EXPECT_EQ(header.headerVersion, 3);
}

TEST_F(LegacyControlTest, PaxsOperations) {
  OrvixCam* cam = Open(kPaxs);
  char version[16];
  EXPECT_EQ(OcGetPAXSFirmwareVersion(cam, version), 0);
  // This is the PAXS firmware version; asking a PAXI camera for it fails at the end of this test.
  EXPECT_STREQ(version, "24.07.01.01");
  EXPECT_EQ(OcCheckHeaderVer(cam), 3);
  char uid[33] = {};
  EXPECT_EQ(OcGetUniqueSensorID(cam, uid), 0);
  EXPECT_STREQ(uid, "913E5508B72D60F114C97A03E6582BD0");
  OxHeaderV2 v2{};
  EXPECT_EQ(OcGetBootdataHeader(cam, &v2), -1);  // the family keeps only version-3 headers
  unsigned short sensor = 0;
  // A sensor register read is refused on the PAXS camera.
  EXPECT_EQ(OcGetSensorReg(cam, 0x20, 0x3000, &sensor), -1);

  cam = Open(kPaxi);
  EXPECT_EQ(OcGetPAXSFirmwareVersion(cam, version), -1);
}

}  // namespace
