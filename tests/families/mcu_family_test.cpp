// The MCU family (PAXS) through the public API against the emulated micro-controller.
#include <gtest/gtest.h>

#include "camera/ox_ocs_camera.h"
#include "family_fixture.h"

namespace {

class McuFamily : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    camera_ = Camera(kPaxs);
  }
  uint64_t Sent() { return AllTransfers(kPaxs); }
  void SetMcu(uint16_t reg, uint16_t value) { Device(kPaxs).Mcu().SetRegister(reg, value); }

  std::shared_ptr<OxCamera> camera_;
};

TEST_F(McuFamily, PropertiesLandInTheirRegistersAndReadBack) {
  const PropertyCase cases[] = {
      {OX_ISP_BRIGHTNESS, 0, 0x313E, 0x1000},       {OX_ISP_BRIGHTNESS, -10, 0x313E, 0x0000},
      {OX_ISP_CONTRAST, 30, 0x3144, 0x8000},        {OX_ISP_CONTRAST, -50, 0x3144, 0x0000},
      {OX_ISP_CONTRAST, 50, 0x3144, 0xA000},        {OX_ISP_SATURATION, 25, 0x314A, 0x2800},
      {OX_ISP_GAMMA, 22, 0x3150, 0x2333},           {OX_ISP_SHARPNESS, -15, 0x315C, 0x0800},
      {OX_ISP_DENOISE, 20, 0x3156, 0x4000},         {OX_ISP_BACKLIGHT_COMPENSATION, -150, 0x3130, 0x0000},
      {OX_ISP_BACKLIGHT_COMPENSATION, 5, 0x3130, 0x0F80},
      {OX_ISP_ZOOM, 25, 0x3168, 0x0280},            {OX_ISP_PAN, 10, 0x316E, 0x0100},
      {OX_ISP_TILT, 5, 0x3170, 0x0080},             {OX_ISP_GAIN, 8, 0x3124, 0x0008},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x3136, 0x000F}, {OX_ISP_WHITE_BALANCE_MODE, 0, 0x3136, 0x0007},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 2300, 0x3138, 2300},
      {OX_ISP_EXPOSURE_MODE, 1, 0x3116, 0x000C},    {OX_ISP_EXPOSURE_MODE, 0, 0x3116, 0x0000},
      {OX_ISP_SPECIAL_EFFECT, 3, 0x3164, 0x0007},   {OX_ISP_FLIP, 2, 0x3162, 0x0002},
      {OX_ISP_JPEG_QUALITY, 200, 0x3180, 0x00C8},   {OX_ISP_FLICK, 1, 0x317C, 0x3201},
      {OX_ISP_EXPOSURE_TIME, 70000, 0x311A, 0x1170}, {OX_ISP_EXPOSURE_MIN_TIME, 500, 0x310E, 0x01F4},
      {OX_ISP_EXPOSURE_MAX_TIME, 65536, 0x3112, 0x0000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "property " << c.property << " = " << c.value);
    ASSERT_EQ(OxSetISPImageProcessing(camera_, c.property, c.value), 0);
    EXPECT_EQ(McuRegister(c.reg), c.word);
    int value = -12345, flag = 0;
    ASSERT_EQ(OxGetISPImageProcessing(camera_, c.property, value, flag), 0);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(McuRegister(0x3118), 0x0001);
  EXPECT_EQ(McuRegister(0x3110), 0x0001);
}

TEST_F(McuFamily, RefusesOutOfRangeValuesWithItsOwnMessages) {
  const RefusalCase cases[] = {
      {OX_ISP_BACKLIGHT_COMPENSATION, 160, "[OxOCSCamera::SetBacklightCompensation]"},
      {OX_ISP_BACKLIGHT_COMPENSATION, -151, "Backlight Compensation Range: -15 ~ 15."},
      {OX_ISP_PAN, 15, "Pan Range: 0 ~ 1"},
      {OX_ISP_BRIGHTNESS, -11, "Brightness Range: -1 ~ 1."},
      {OX_ISP_GAMMA, 80, "Gamma Range: 0.4 ~ 7.9."},
      {OX_ISP_ZOOM, 81, "Digital Zoom Range: 1 ~ 8."},
      {OX_ISP_GAIN, 65, "Exosure Gain Range: 1 ~ 64x."},
      {OX_ISP_WHITE_BALANCE_MODE, -1, "White Balance Mode Range: 0 ~ 1."},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 15001, "White Balance Temperature Range: 2300 ~ 15000."},
      {OX_ISP_SPECIAL_EFFECT, 5, "Special Effects Range: 0 ~ 4."},
      {OX_ISP_FLIP, -1, "Flip Range: 0 ~ 3."},
      {OX_ISP_JPEG_QUALITY, -1, "JPEG Quality Range: 0 ~ 255"},
      {OX_ISP_FLICK, 9, "Flick Mode Range: 0 ~ 3."},
      {OX_ISP_EXPOSURE_MODE, 3, "[OxOCSCamera::SetExposureMode]"},
      {OX_ISP_EXPOSURE_TIME, 1000001, "[OxOCSCamera::SetExposure]"},
      {OX_ISP_EXPOSURE_MIN_TIME, 0, "]Exposure Minimum Time range: 1 ~ 1000000 ms."},
      {OX_ISP_EXPOSURE_MAX_TIME, 0, "]Exposure Upper Time range: 1 ~ 1000000 ms."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "property " << c.property << " = " << c.value);
    LogCapture log;
    const uint64_t before = Sent();
    EXPECT_EQ(OxSetISPImageProcessing(camera_, c.property, c.value), -1);
    EXPECT_EQ(Sent(), before);
    EXPECT_TRUE(log.Contains(c.message));
  }
}

TEST_F(McuFamily, OneByteValuesThroughputAndLiveValues) {
  ASSERT_EQ(OxSetMaxFPS(camera_, 60), 0);
  EXPECT_EQ(McuRegister(0x310A), 0x003C);
  uint8_t fps = 0;
  ASSERT_EQ(OxGetMaxFPS(camera_, fps), 0);
  EXPECT_EQ(fps, 60);
  ASSERT_EQ(OxSetMaxFPS(camera_, 0), 0);  // this family writes only the rate

  ASSERT_EQ(OxSetThroughPut(camera_, 1000), 0);
  EXPECT_EQ(McuRegister(0x3108), 0x03E8);
  uint16_t throughput = 0;
  ASSERT_EQ(OxGetThroughPut(camera_, throughput), 0);
  EXPECT_EQ(throughput, 1000);

  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_GAIN, 12), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EXPOSURE_TIME, 20000), 0);
  uint8_t gain = 0;
  uint32_t exposure = 0;
  ASSERT_EQ(OxGetCurrentGain(camera_, gain), 0);
  ASSERT_EQ(OxGetCurrentExposure(camera_, exposure), 0);
  EXPECT_EQ(gain, 12);
  EXPECT_EQ(exposure, 20000u);

  SetMcu(0x318E, 0x2A00);
  uint8_t frames = 0;
  ASSERT_EQ(OxGetFrameCount(camera_, frames), 0);
  EXPECT_EQ(frames, 0x2A);
  float seconds = -1;
  ASSERT_EQ(OxGetTimestamp(camera_, seconds), 0);
  EXPECT_GE(seconds, 0.0f);
}

TEST_F(McuFamily, CounterResetsReadTheStandbyByte) {
  SetMcu(0x3176, 0x0005);  // first data byte 0: standby
  const uint64_t before = Sent();
  EXPECT_EQ(OxResetFrameCount(camera_), -1);
  EXPECT_TRUE(log_.Contains("[OxOCSCamera::ResetFrameCount]"));
  EXPECT_TRUE(log_.Contains("Fail to reset the Frame Count. Camera is in standby mode."));
  EXPECT_EQ(OxResetTimestamp(camera_), -1);
  EXPECT_TRUE(log_.Contains("Fail to reset the Timestamp. Camera is in standby mode."));
  EXPECT_EQ(Sent(), before + 4);

  SetMcu(0x3176, 0x0100);
  SetMcu(0x318E, 0x0700);
  EXPECT_EQ(OxResetFrameCount(camera_), 0);
  uint8_t frames = 0xFF;
  ASSERT_EQ(OxGetFrameCount(camera_, frames), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(OxResetTimestamp(camera_), 0);
}

TEST_F(McuFamily, FirmwareAndMcuType) {
  std::string version;
  ASSERT_EQ(OxGetPAXSFirmwareVersion(camera_, version), 0);
  EXPECT_EQ(version, "24.07.01.01");
  OX_MCU_TYPE type = OX_MCU_TYPE_OTHER;
  ASSERT_EQ(OxGetMCUType(camera_, type), 0);
  EXPECT_EQ(type, OX_MCU_TYPE_1);
  SetMcu(0x300C, 0x0000);
  ASSERT_EQ(OxGetMCUType(camera_, type), 0);
  EXPECT_EQ(type, OX_MCU_TYPE_0);
  SetMcu(0x300C, 0x0107);
  ASSERT_EQ(OxGetMCUType(camera_, type), 0);
  EXPECT_EQ(type, OX_MCU_TYPE_OTHER);

  // The ISP family has neither.
  auto paxi = Camera(kPaxi);
  EXPECT_EQ(OxGetPAXSFirmwareVersion(paxi, version), -1);
  EXPECT_EQ(OxGetMCUType(paxi, type), -1);
}

struct GateCase {
  std::array<uint8_t, 4> bridge;
  std::array<uint8_t, 4> mcu;
  int expected;
  const char* message;
};

TEST_F(McuFamily, AutoGainNeedsBothFirmwares) {
  const GateCase cases[] = {
      {{24, 7, 3, 0}, {24, 7, 1, 1}, -1, "UVC version not support AE mode AUTO_GAIN"},
      {{24, 7, 3, 1}, {24, 7, 1, 0}, -1, "PAXS version not support AE mode AUTO_GAIN"},
      {{24, 7, 3, 1}, {24, 7, 1, 1}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto config = camemu::PresetConfig("paxs");
    config.firmware = c.bridge;
    config.mcuFirmware = c.mcu;
    UseDevices({config});
    auto camera = Camera(0);
    LogCapture log;
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), c.expected);
    EXPECT_EQ(Device(0).Mcu().Register(0x3116), c.expected == 0 ? 0x0009 : 0x000C);
    EXPECT_EQ(Device(0).Mcu().Register(0x311A), 10000) << "no frame-period exposure on this family";
    if (*c.message) {
      EXPECT_TRUE(log.Contains(c.message));
    }
  }
}

TEST_F(McuFamily, EhdrFollowsTheProductList) {
  const auto& ids = OxOCSCamera::EhdrProductIds();
  EXPECT_EQ(ids.size(), 9u);
  for (const uint16_t product : {0x3B55, 0x0821, 0x0234}) {
    SCOPED_TRACE(product);
    auto config = camemu::PresetConfig("paxs");
    config.identity.productId = product;
    UseDevices({config});
    auto camera = Camera(0);
    LogCapture log;
    const bool supported = product == 0x3B55;
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_MODE, 1), supported ? 0 : -1);
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_MAXIMUM, 3), supported ? 0 : -1);
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_MINIMUM, 4), -1);
    auto& mcu = Device(0).Mcu();
    EXPECT_EQ(mcu.Ap1302Register(0x52DE), supported ? 0x7FFF : 0x0001);
    EXPECT_EQ(mcu.Ap1302Register(0x71EA), supported ? 0x0019 : 0x0011);
    EXPECT_TRUE(log.Contains(supported ? "eHDR Exposure Min Number can't set value 4 upper than"
                                       : "[OxOCSCamera::SeteHDRMode]["));
  }
}

}  // namespace
