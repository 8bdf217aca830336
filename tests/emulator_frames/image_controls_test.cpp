#include "frames/image_controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ap1302/ap1302.h"
#include "camemu/uvc_protocol.h"
#include "colour_bars.h"
#include "frames/device_image_controls.h"
#include "mcu/paxs_mcu.h"
#include "uvc/uvc_controls.h"

namespace camemu::frames {
namespace {

void ExpectRgb(Rgb got, int r, int g, int b) {
  EXPECT_NEAR(got.r, r, 1);
  EXPECT_NEAR(got.g, g, 1);
  EXPECT_NEAR(got.b, b, 1);
}

TEST(ImageControlsTest, DefaultsLeaveEveryColourAsDrawn) {
  const ImageControls defaults;
  for (int v = 0; v < 256; ++v) {
    const Rgb grey{uint8_t(v), uint8_t(v), uint8_t(v)};
    const Rgb got = defaults.Apply(grey);
    ASSERT_EQ(got.r, v);
    ASSERT_EQ(got.g, v);
    ASSERT_EQ(got.b, v);
  }
  for (const test::BarColour& bar : test::kBars) {
    const Rgb got = defaults.Apply({uint8_t(bar.r), uint8_t(bar.g), uint8_t(bar.b)});
    EXPECT_EQ(got.r, bar.r);
    EXPECT_EQ(got.g, bar.g);
    EXPECT_EQ(got.b, bar.b);
  }
}

TEST(ImageControlsTest, ColourPipelineKnownAnswers) {
  struct Case {
    const char* name;
    ImageControls controls;
    Rgb in;
    int r, g, b;
  };
  auto with = [](auto change) {
    ImageControls c;
    change(c);
    return c;
  };
  const Case cases[] = {
      // Half of half the full scale added.
      {"brightness +0.5", with([](ImageControls& c) { c.brightness = 0.5; }), {128, 128, 128}, 192, 192, 192},
      {"brightness -1", with([](ImageControls& c) { c.brightness = -1; }), {100, 200, 255}, 0, 72, 127},
      {"contrast 0 is flat grey", with([](ImageControls& c) { c.contrast = 0; }), {255, 0, 40}, 128, 128, 128},
      {"contrast 2", with([](ImageControls& c) { c.contrast = 2; }), {160, 100, 128}, 192, 72, 128},
      // BT.601 luma of pure red.
      {"saturation 0", with([](ImageControls& c) { c.saturation = 0; }), {255, 0, 0}, 76, 76, 76},
      // Twice the light on a 2.2-encoded grey: 128 x 2^(1/2.2); white clips.
      {"level 2", with([](ImageControls& c) { c.level = 2; }), {128, 255, 0}, 175, 255, 0},
      {"level 0.5", with([](ImageControls& c) { c.level = 0.5; }), {255, 255, 255}, 186, 186, 186},
      // Encoded for gamma 4.4 instead of 2.2: the square root of the normalised value.
      {"gamma 4.4", with([](ImageControls& c) { c.gamma = 4.4; }), {64, 0, 255}, 128, 0, 255},
      // Set for 2800 K under 5000 K light: red x 0.56^0.7, blue clips.
      {"white balance 2800 K", with([](ImageControls& c) { c.whiteBalanceKelvin = 2800; }), {255, 255, 255}, 212, 255,
       255},
      {"white balance 10000 K", with([](ImageControls& c) { c.whiteBalanceKelvin = 10000; }), {255, 255, 255}, 255,
       255, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRgb(c.controls.Apply(c.in), c.r, c.g, c.b);
  }
}

TEST(ImageControlsTest, ViewPlacesSceneRectangles) {
  struct Case {
    const char* name;
    double zoom, centreX, centreY;
    bool mirror, flip;
    Rect scene, want;
  };
  const Case cases[] = {
      {"as is", 1, 0.5, 0.5, false, false, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"mirror", 1, 0.5, 0.5, true, false, {0, 0, 80, 480}, {560, 0, 80, 480}},
      {"flip", 1, 0.5, 0.5, false, true, {0, 10, 20, 30}, {0, 440, 20, 30}},
      {"zoom 2 at the centre", 2, 0.5, 0.5, false, false, {160, 120, 20, 20}, {0, 0, 40, 40}},
      {"zoom 2 at the top left", 2, 0, 0, false, false, {0, 0, 10, 10}, {0, 0, 20, 20}},
      {"zoom 2 at the right edge", 2, 1, 0.5, false, false, {320, 120, 10, 10}, {0, 0, 20, 20}},
      {"zoom 2, mirrored", 2, 0.5, 0.5, true, false, {160, 120, 20, 20}, {600, 0, 40, 40}},
      {"zoom below 1 counts as 1", 0.5, 0.5, 0.5, false, false, {10, 20, 30, 40}, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageControls controls;
    controls.zoom = c.zoom;
    controls.centreX = c.centreX;
    controls.centreY = c.centreY;
    controls.mirror = c.mirror;
    controls.flip = c.flip;
    const Rect got = controls.Place(c.scene, 640, 480);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

// The register encodings each camera keeps its controls in, decoded from raw register values.
TEST(DeviceImageControlsTest, Ap1302RegistersAtPowerOnAndChanged) {
  Ap1302 isp({});
  const ImageControls atPowerOn = Ap1302ImageControls(isp);
  EXPECT_EQ(atPowerOn.level, 1.0);  // automatic exposure
  EXPECT_EQ(atPowerOn.whiteBalanceKelvin, 0.0);
  EXPECT_NEAR(atPowerOn.gamma, 2.2, 1e-3);
  EXPECT_EQ(atPowerOn.contrast, 1.0);
  EXPECT_EQ(atPowerOn.saturation, 1.0);
  EXPECT_EQ(atPowerOn.zoom, 1.0);
  EXPECT_EQ(atPowerOn.centreX, 0.5);

  const std::pair<uint16_t, uint16_t> writes[] = {
      {0x7000, 0xF800},  // brightness -0.5
      {0x7002, 0x1800},  // contrast 1.5
      {0x7006, 0x0800},  // saturation 0.5
      {0x700A, 0x4000},  // gamma 4.0
      {0x5002, 0x0290},  // exposure manual
      {0x500C, 0x0001},  // 100000 us
      {0x500E, 0x86A0},
      {0x5006, 0x0200},  // gain 2
      {0x5100, 0x1157},  // white balance manual
      {0x510A, 3000},
      {0x100C, 0x0003},  // mirror and flip
      {0x1010, 0x0280},  // zoom 2.5
      {0x118C, 0x0040},  // pan 0.25
      {0x118E, 0x00C0},  // tilt 0.75
  };
  for (auto [reg, value] : writes) isp.Poke(reg, value);
  const ImageControls c = Ap1302ImageControls(isp);
  EXPECT_EQ(c.brightness, -0.5);
  EXPECT_DOUBLE_EQ(c.contrast, 1.3);
  EXPECT_EQ(c.saturation, 0.5);
  EXPECT_EQ(c.gamma, 4.0);
  EXPECT_NEAR(c.level, 100000.0 / 33333.0 * 2, 1e-9);
  EXPECT_EQ(c.whiteBalanceKelvin, 3000);
  EXPECT_TRUE(c.mirror);
  EXPECT_TRUE(c.flip);
  EXPECT_EQ(c.zoom, 2.5);
  EXPECT_EQ(c.centreX, 0.25);
  EXPECT_EQ(c.centreY, 0.75);

  isp.Poke(0x5002, 0x0299);  // auto gain: the picture is kept at its level again
  isp.Poke(0x100C, 0x0002);  // flip only
  isp.Poke(0x1010, 0x0000);  // a zoom the host could not set: no zoom-out
  const ImageControls again = Ap1302ImageControls(isp);
  EXPECT_EQ(again.level, 1.0);
  EXPECT_FALSE(again.mirror);
  EXPECT_TRUE(again.flip);
  EXPECT_EQ(again.zoom, 1.0);
}

TEST(DeviceImageControlsTest, MicroControllerRegistersCarryTheirOffsets) {
  PaxsMcu mcu(PaxsMcuConfig{});
  const ImageControls atPowerOn = PaxsMcuImageControls(mcu);
  EXPECT_EQ(atPowerOn.brightness, 0.0);
  EXPECT_EQ(atPowerOn.contrast, 1.0);
  EXPECT_EQ(atPowerOn.level, 1.0);
  EXPECT_EQ(atPowerOn.whiteBalanceKelvin, 0.0);

  const std::pair<uint16_t, uint16_t> writes[] = {
      {0x313E, 0x1800},  // brightness 0.5 (offset 1)
      {0x3144, 0x8000},  // contrast 3.0 (offset 5)
      {0x314A, 0x2000},  // saturation 2.0
      {0x3150, 0x1000},  // gamma 1.0
      {0x3116, 0x0000},  // exposure manual
      {0x3118, 0x0000},  // 16666 us
      {0x311A, 16666},
      {0x3124, 0x0008},  // gain 8
      {0x3136, 0x0007},  // white balance manual
      {0x3138, 9000},
      {0x3162, 0x0001},  // mirror
      {0x3168, 0x0400},  // zoom 4
  };
  for (auto [reg, value] : writes) mcu.SetRegister(reg, value);
  const ImageControls c = PaxsMcuImageControls(mcu);
  EXPECT_EQ(c.brightness, 0.5);
  EXPECT_DOUBLE_EQ(c.contrast, 1.6);
  EXPECT_EQ(c.saturation, 2.0);
  EXPECT_EQ(c.gamma, 1.0);
  EXPECT_NEAR(c.level, 16666.0 / 33333.0 * 8, 1e-9);
  EXPECT_EQ(c.whiteBalanceKelvin, 9000);
  EXPECT_TRUE(c.mirror);
  EXPECT_FALSE(c.flip);
  EXPECT_EQ(c.zoom, 4.0);
}

TEST(DeviceImageControlsTest, UvcControlsOfTheCamera) {
  const std::vector<std::string> names = {"brightness", "contrast", "saturation", "gamma", "gain",
                                          "white_balance_temperature", "white_balance_temperature_auto",
                                          "ae_mode", "exposure_time_absolute", "zoom_absolute"};
  UvcControls controls(names);
  const ImageControls atPowerOn = UvcImageControls(controls);
  EXPECT_EQ(atPowerOn, ImageControls{});

  auto set = [&controls](uint8_t unit, uint8_t selector, std::vector<uint8_t> bytes) {
    ASSERT_EQ(controls.Request(uvc::kSetCur, unit, selector, bytes), Status::Ok);
  };
  set(uvc::kProcessingUnitId, uvc::kPuBrightness, {0xE0, 0xFF});  // -32
  set(uvc::kProcessingUnitId, uvc::kPuContrast, {100, 0});
  set(uvc::kProcessingUnitId, uvc::kPuGain, {50, 0});
  set(uvc::kProcessingUnitId, uvc::kPuWhiteBalanceTemperatureAuto, {0});
  set(uvc::kProcessingUnitId, uvc::kPuWhiteBalanceTemperature, {0xB8, 0x0B});  // 3000 K
  set(uvc::kCameraTerminalId, uvc::kCtAeMode, {uvc::kAeManual});
  set(uvc::kCameraTerminalId, uvc::kCtExposureTimeAbsolute, {0xE8, 0x03, 0, 0});  // 100 ms
  set(uvc::kCameraTerminalId, uvc::kCtZoomAbsolute, {200, 0});
  const ImageControls c = UvcImageControls(controls);
  EXPECT_EQ(c.brightness, -0.5);
  EXPECT_EQ(c.contrast, 2.0);
  EXPECT_NEAR(c.level, 100000.0 / 33333.0 * 3, 1e-9);
  EXPECT_EQ(c.whiteBalanceKelvin, 3000);
  EXPECT_EQ(c.zoom, 2.0);
}

}  // namespace
}  // namespace camemu::frames
