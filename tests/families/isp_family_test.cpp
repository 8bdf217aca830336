// The ISP family (PAXI) through the public API against the emulated AP1302.
#include <gtest/gtest.h>

#include "family_fixture.h"

namespace {

class IspFamily : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    camera_ = Camera(kPaxi);
  }
  uint64_t Sent() { return AllTransfers(kPaxi); }
  void SetIsp(uint16_t reg, uint16_t value) { Device(kPaxi).SetIspRegister(reg, value); }
  int Get(OX_ISP_IMAGE_PROPERTIES property, int& flag) {
    int value = -12345;
    EXPECT_EQ(OxGetISPImageProcessing(camera_, property, value, flag), 0);
    return value;
  }

  std::shared_ptr<OxCamera> camera_;
};

TEST_F(IspFamily, PropertiesLandInTheirRegistersAndReadBack) {
  const PropertyCase cases[] = {
      {OX_ISP_BRIGHTNESS, -5, 0x7000, 0xF800},       {OX_ISP_BRIGHTNESS, 2, 0x7000, 0x0333},
      {OX_ISP_CONTRAST, -50, 0x7002, 0xB000},        {OX_ISP_SATURATION, 10, 0x7006, 0x1000},
      {OX_ISP_GAMMA, 22, 0x700A, 0x2333},            {OX_ISP_SHARPNESS, 15, 0x7010, 0x1800},
      {OX_ISP_DENOISE, -20, 0x700C, 0xE000},         {OX_ISP_BACKLIGHT_COMPENSATION, -15, 0x501A, 0xFE80},
      {OX_ISP_BACKLIGHT_COMPENSATION, 150, 0x501A, 0x0F00},
      {OX_ISP_ZOOM, 25, 0x1010, 0x0280},             {OX_ISP_PAN, 10, 0x118C, 0x0100},
      {OX_ISP_TILT, 5, 0x118E, 0x0080},              {OX_ISP_JPEG_QUALITY, 80, 0x1018, 0x4450},
      {OX_ISP_WHITE_BALANCE_MODE, 1, 0x5100, 0x115F}, {OX_ISP_WHITE_BALANCE_MODE, 0, 0x5100, 0x1157},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 6500, 0x510A, 6500},
      {OX_ISP_SPECIAL_EFFECT, 4, 0x1016, 0x000F},    {OX_ISP_SPECIAL_EFFECT, 2, 0x1016, 0x0006},
      {OX_ISP_FLIP, 3, 0x100C, 0x0003},              {OX_ISP_FLICK, 2, 0x5440, 0x3C01},
      {OX_ISP_GAIN, 8, 0x5006, 0x0800},              {OX_ISP_EXPOSURE_MODE, 0, 0x5002, 0x0290},
      {OX_ISP_EXPOSURE_MODE, 1, 0x5002, 0x029C},     {OX_ISP_EXPOSURE_TIME, 100000, 0x500E, 0x86A0},
      {OX_ISP_EXPOSURE_MIN_TIME, 20000, 0x2026, 0x4E20}, {OX_ISP_EXPOSURE_MAX_TIME, 70000, 0x202A, 0x1170},
      {OX_ISP_EHDR_MODE, 1, 0x52DE, 0x7FFF},         {OX_ISP_EHDR_MINIMUM, 2, 0x71EA, 0x0022},
      {OX_ISP_EHDR_MAXIMUM, 3, 0x71EA, 0x001A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "property " << c.property << " = " << c.value);
    ASSERT_EQ(OxSetISPImageProcessing(camera_, c.property, c.value), 0);
    EXPECT_EQ(IspRegister(c.reg), c.word);
    int flag = 0;
    EXPECT_EQ(Get(c.property, flag), c.value);
  }
  EXPECT_EQ(IspRegister(0x500C), 0x0001);  // high halves of the 32-bit values
  EXPECT_EQ(IspRegister(0x2028), 0x0001);
}

TEST_F(IspFamily, RefusesOutOfRangeValuesBeforeSending) {
  const RefusalCase cases[] = {
      {OX_ISP_GAMMA, 80, "[OxOCICamera::SetGamma]"},
      {OX_ISP_GAMMA, 3, "Gamma Range: 0.4 ~ 7.9"},
      {OX_ISP_ZOOM, 5, "Digital Zoom Range: 1 ~ 8"},
      {OX_ISP_BRIGHTNESS, 11, "Brightness Range: -1 ~ 1"},
      {OX_ISP_CONTRAST, -51, "Contrast Range: -5 ~ 5"},
      {OX_ISP_SATURATION, -1, "Saturation Range: 0 ~ 5"},
      {OX_ISP_SHARPNESS, 21, "Sharpness Range: -2 ~ 2"},
      {OX_ISP_DENOISE, -21, "Denoise Range: -2 ~ 2"},
      {OX_ISP_PAN, 11, "Pan Range: 0 ~ 1"},
      {OX_ISP_TILT, -1, "Tilt Range: 0 ~ 1"},
      {OX_ISP_GAIN, 65, "[OxOCICamera::SetGain]"},
      {OX_ISP_GAIN, 0, "Gain Range: 1 ~ 64"},
      {OX_ISP_WHITE_BALANCE_MODE, 2, "White Balance Mode Range: 0 ~ 1"},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, 2299, "White Balance Temperature Range: 2300 ~ 15000"},
      {OX_ISP_SPECIAL_EFFECT, -1, "Special Effects Range: 0 ~ 4"},
      {OX_ISP_FLIP, 4, "Flip Range: 0 ~ 3"},
      {OX_ISP_JPEG_QUALITY, 256, "JPEG Quality Range: 0 ~ 255"},
      {OX_ISP_FLICK, 4, "Flick Mode Range: 0 ~ 3"},
      {OX_ISP_EXPOSURE_MODE, 3, "[OxOCICamera::SetExposureMode]"},
      {OX_ISP_EXPOSURE_MODE, -1, "Exposure Mode Range: 0 ~ 2"},
      {OX_ISP_EXPOSURE_TIME, 0, "]Exposure Time range: 1 ~ 1000000 ms."},
      {OX_ISP_EXPOSURE_MIN_TIME, 0, "[OxOCICamera::SetExposureMinimum]"},
      {OX_ISP_EXPOSURE_MAX_TIME, 1000001, "] Exposure Time Range: 1 ~ 1000000"},
      {OX_ISP_EHDR_MODE, 2, "eHDR Mode Range: 0 ~ 1"},
      {OX_ISP_EHDR_MINIMUM, 5, "eHDR Exposure Min Number Range: 1 ~ 4"},
      {OX_ISP_EHDR_MAXIMUM, 0, "eHDR Exposure Max Number Range: 1 ~ 4"},
      {OX_ISP_BACKLIGHT_COMPENSATION, 151, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "property " << c.property << " = " << c.value);
    LogCapture log;
    const uint64_t before = Sent();
    EXPECT_EQ(OxSetISPImageProcessing(camera_, c.property, c.value), -1);
    EXPECT_EQ(Sent(), before);
    if (*c.message) {
      EXPECT_TRUE(log.Contains(c.message));
    } else {
      EXPECT_TRUE(log.Empty());
    }
  }
}

TEST_F(IspFamily, FlagsFollowTheModes) {
  int flag = -1;
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EXPOSURE_MODE, 1), 0);
  Get(OX_ISP_EXPOSURE_TIME, flag);
  EXPECT_EQ(flag, 1);
  Get(OX_ISP_EXPOSURE_MIN_TIME, flag);
  EXPECT_EQ(flag, 0);
  Get(OX_ISP_GAIN, flag);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EXPOSURE_MODE, 0), 0);
  Get(OX_ISP_EXPOSURE_TIME, flag);
  EXPECT_EQ(flag, 0);
  Get(OX_ISP_EXPOSURE_MAX_TIME, flag);
  EXPECT_EQ(flag, 1);
  Get(OX_ISP_GAIN, flag);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_WHITE_BALANCE_MODE, 1), 0);
  Get(OX_ISP_WHITE_BALANCE_TEMPERATURE, flag);
  EXPECT_EQ(flag, 1);
  Get(OX_ISP_BRIGHTNESS, flag);
  EXPECT_EQ(flag, 0);

  // The exposure getters need the mode; the second transfer of the mode read fails.
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 5}, 2});
  int value = 0;
  EXPECT_EQ(OxGetISPImageProcessing(camera_, OX_ISP_GAIN, value, flag), -1);
}

TEST_F(IspFamily, UnknownCodeLeavesTheValue) {
  SetIsp(0x5002, 0x0295);
  int mode = 77, flag = 0;
  EXPECT_EQ(OxGetISPImageProcessing(camera_, OX_ISP_EXPOSURE_MODE, mode, flag), 0);
  EXPECT_EQ(mode, 77);
}

struct AutoGainCase {
  std::array<uint8_t, 4> firmware;
  uint16_t maxFps;  // register 0x2020
  int expected;
  uint16_t exposureLow;  // 0x500E afterwards (0x1234 before)
  uint16_t mode;         // 0x5002 afterwards (0x029C before)
};

TEST_F(IspFamily, AutoGainNeedsBridgeFirmware240703_01) {
  const AutoGainCase cases[] = {
      {{24, 7, 3, 0}, 0x1E00, -1, 0x1234, 0x029C},
      {{24, 7, 3, 1}, 0x1E00, 0, 0x8235, 0x0299},
      {{25, 1, 0, 0}, 0x3C00, 0, 0x411A, 0x0299},
      {{24, 7, 3, 1}, 0x0000, 0, 0x1234, 0x0299},  // no frame rate: the exposure stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "firmware " << int(c.firmware[3]) << " rate 0x" << std::hex << c.maxFps);
    auto config = camemu::PresetConfig("paxi");
    config.firmware = c.firmware;
    UseDevices({config});
    auto camera = Camera(0);
    Device(0).SetIspRegister(0x2020, c.maxFps);
    Device(0).SetIspRegister(0x500E, 0x1234);
    LogCapture log;
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 2), c.expected);
    EXPECT_EQ(Device(0).IspRegister(0x500E), c.exposureLow);
    EXPECT_EQ(Device(0).IspRegister(0x500C), 0x0000);
    EXPECT_EQ(Device(0).IspRegister(0x5002), c.mode);
    EXPECT_EQ(log.Contains("UVC version not support AE mode AUTO_GAIN"), c.expected != 0);
  }
}

TEST_F(IspFamily, MaxFpsSetsTheFramePeriodOnlyInModeTwo) {
  SetIsp(0x5002, 0x0292);
  ASSERT_EQ(OxSetMaxFPS(camera_, 30), 0);
  EXPECT_EQ(IspRegister(0x2020), 0x1E00);
  EXPECT_EQ(IspRegister(0x500E), 0x8235);
  uint8_t fps = 0;
  ASSERT_EQ(OxGetMaxFPS(camera_, fps), 0);
  EXPECT_EQ(fps, 30);

  const uint64_t before = Sent();
  EXPECT_EQ(OxSetMaxFPS(camera_, 0), -1);  // no frame period at 0 fps
  EXPECT_TRUE(log_.Contains("Max FPS must be at least 1"));
  EXPECT_EQ(Sent(), before + 2);            // the mode read only
  EXPECT_EQ(IspRegister(0x2020), 0x1E00);

  SetIsp(0x5002, 0x029C);
  SetIsp(0x500E, 0x1234);
  ASSERT_EQ(OxSetMaxFPS(camera_, 60), 0);
  EXPECT_EQ(IspRegister(0x2020), 0x3C00);
  EXPECT_EQ(IspRegister(0x500E), 0x1234);
  ASSERT_EQ(OxSetMaxFPS(camera_, 0), 0);  // fine while the exposure does not follow the rate
}

TEST_F(IspFamily, LiveValuesAndThroughput) {
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EXPOSURE_MODE, 0), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_GAIN, 6), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EXPOSURE_TIME, 70000), 0);
  uint8_t gain = 0;
  uint32_t exposure = 0;
  ASSERT_EQ(OxGetCurrentGain(camera_, gain), 0);
  ASSERT_EQ(OxGetCurrentExposure(camera_, exposure), 0);
  EXPECT_EQ(gain, 6);
  EXPECT_EQ(exposure, 70000u);

  ASSERT_EQ(OxSetThroughPut(camera_, 1000), 0);
  EXPECT_EQ(IspRegister(0x6132), 1000 << 6);
  uint16_t throughput = 0;
  ASSERT_EQ(OxGetThroughPut(camera_, throughput), 0);
  EXPECT_EQ(throughput, 1000);

  uint8_t frames = 99;
  float seconds = -1;
  EXPECT_EQ(OxGetFrameCount(camera_, frames), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(OxGetTimestamp(camera_, seconds), 0);
  EXPECT_GE(seconds, 0.0f);
  EXPECT_LT(seconds, 60.0f);
}

TEST_F(IspFamily, CounterResetsRefuseAStandbyIsp) {
  SetIsp(0x601A, 0x0200);  // as a stopped stream leaves it
  const uint64_t before = Sent();
  EXPECT_EQ(OxResetTimestamp(camera_), -1);
  EXPECT_TRUE(log_.Contains("[OxOCICamera::ResetTimestamp]"));
  EXPECT_TRUE(log_.Contains("Fail to reset the Timestamp. Camera is in standby mode."));
  EXPECT_EQ(OxResetFrameCount(camera_), -1);
  EXPECT_TRUE(log_.Contains("Fail to reset the Frame Count. Camera is in standby mode."));
  EXPECT_EQ(Sent(), before + 4);  // two state reads, nothing written

  SetIsp(0x601A, 0x0000);
  EXPECT_EQ(OxResetTimestamp(camera_), 0);
  EXPECT_EQ(OxResetFrameCount(camera_), 0);
}

TEST_F(IspFamily, EhdrLimitsKeepMinimumAtMostMaximum) {
  SetIsp(0x71EA, 0x0011);  // minimum 1, maximum 2
  EXPECT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EHDR_MINIMUM, 3), -1);
  EXPECT_TRUE(log_.Contains("eHDR Exposure Min Number can't set value 3 upper than eHDR Exposure Max Number value 2"));
  EXPECT_EQ(IspRegister(0x71EA), 0x0011);
  EXPECT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EHDR_MAXIMUM, 4), 0);
  EXPECT_EQ(IspRegister(0x71EA), 0x0021);
  SetIsp(0x71EA, 0x00DB);  // other bits kept; minimum 3, maximum 3
  EXPECT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EHDR_MAXIMUM, 2), -1);
  EXPECT_TRUE(log_.Contains("eHDR Exposure Max Number can't set value 2 lower than eHDR Exposure Min Number value 3"));
  EXPECT_EQ(OxSetISPImageProcessing(camera_, OX_ISP_EHDR_MINIMUM, 1), 0);
  EXPECT_EQ(IspRegister(0x71EA), 0x00D9);
}

TEST_F(IspFamily, EhdrOnlyOnProducts0821And0822) {
  for (const uint16_t product : {0x0821, 0x0823}) {
    SCOPED_TRACE(product);
    auto config = camemu::PresetConfig("paxi");
    config.identity.productId = product;
    UseDevices({config});
    auto camera = Camera(0);
    LogCapture log;
    const uint64_t before = AllTransfers(0);
    int value = 0, flag = 0;
    const int expected = product == 0x0821 ? 0 : -1;
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EHDR_MODE, value, flag), expected);
    EXPECT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EHDR_MINIMUM, 1), expected);
    EXPECT_EQ(OxGetISPImageProcessing(camera, OX_ISP_EHDR_MAXIMUM, value, flag), expected);
    if (expected != 0) {
      EXPECT_EQ(AllTransfers(0), before);
      EXPECT_TRUE(log.Contains("[OxOCICamera::GeteHDRMode]"));
      EXPECT_TRUE(log.Contains("eHDR Mode is not supported on this device."));
      EXPECT_TRUE(log.Contains("eHDR Min Number is not supported on this device."));
      EXPECT_TRUE(log.Contains("eHDR Max Number is not supported on this device."));
    }
  }
}

TEST_F(IspFamily, DefaultsIncludeEhdrOnlyWhereSupported) {
  for (const uint16_t product : {0x0822, 0x0823}) {
    SCOPED_TRACE(product);
    auto config = camemu::PresetConfig("paxi");
    config.identity.productId = product;
    UseDevices({config});
    auto camera = Camera(0);
    Device(0).SetIspRegister(0x52DE, 0x7FFF);
    Device(0).SetIspRegister(0x71EA, 0x0012);
    Device(0).SetIspRegister(0x7000, 0x0400);
    EXPECT_EQ(OxSetISPImageProcessingDefault(camera), 0);
    EXPECT_EQ(Device(0).IspRegister(0x7000), 0x0000);
    EXPECT_EQ(Device(0).IspRegister(0x52DE), product == 0x0822 ? 0x0001 : 0x7FFF);
    EXPECT_EQ(Device(0).IspRegister(0x71EA), product == 0x0822 ? 0x0021 : 0x0012);
  }
}

TEST_F(IspFamily, ProductCheckPulsesTheResetOfAStalledIsp) {
  std::string name, colour;
  SetIsp(0x6002, 0xFFFF);
  EXPECT_EQ(OxCheckProduct(camera_, name, colour), 0);
  EXPECT_EQ(ExtensionTransfers(kPaxi, 9), 0u);
  SetIsp(0x6002, 0x1234);
  const auto before = clock_.Elapsed();
  name.clear();
  EXPECT_EQ(OxCheckProduct(camera_, name, colour), 0);
  EXPECT_EQ(ExtensionTransfers(kPaxi, 9), 2u);
  EXPECT_FALSE(Device(kPaxi).IspInReset());
  EXPECT_EQ(clock_.Elapsed() - before, std::chrono::milliseconds(100));
  EXPECT_EQ(name, "PAXI-AR0822");
}

}  // namespace
