// Standard controls through V4L2 control IDs, and the vendor extension unit through the UVC
// driver's control query.
#include <gtest/gtest.h>
#include <linux/uvcvideo.h>

#include "log_capture.h"
#include "v4l2_camera_fixture.h"

namespace {

using Strings = std::vector<std::string>;
// Selectors for the helpers below: kProcAmp picks the ProcAmp calls, and any other value picks the
// camera-control calls.
constexpr long kProcAmp = 0;
constexpr long kCameraControl = 1;

class ControlTest : public V4L2Camera {
 protected:
  // Every test in this fixture uses `control`, so a failed Open ends the test before any call
  // through it.
  void SetUp() override { ASSERT_TRUE(Open()); }

  long Set(long set, long property, long value, long flags) {
    return set == kProcAmp ? control->SetProcAmpProperty(property, value, flags)
                           : control->SetCameraControlProperty(property, value, flags);
  }
  long Get(long set, long property, long& value, long& flags) {
    return set == kProcAmp ? control->GetProcAmpProperty(property, value, flags)
                           : control->GetCameraControlProperty(property, value, flags);
  }
  int32_t Device(uint32_t id) { return Node().controls.at(id).value; }
};

TEST_F(ControlTest, ValuesAndModesRoundTrip) {
  struct Case {
    const char* what;
    long set, property, value, flags;
    std::vector<std::pair<uint32_t, int32_t>> device;  // controls as the device holds them after the set
    long readBack;                                      // the value read back
  };
  // Property numbers are the set's own: in ProcAmp, 0 is brightness, 2 hue and 7 white balance; in
  // camera control, 0 is pan, 4 exposure and 6 focus. Exposure is a power of two in seconds: -6 is
  // 1/64 s, or 156.25 units of 100 us, stored as 156. Pan is in degrees against the driver's
  // arc-seconds, so -7 becomes -25200.
  const Case cases[] = {
      {"brightness", kProcAmp, 0, -20, kControlFlagsManual, {{V4L2_CID_BRIGHTNESS, -20}}, -20},
      {"white balance manual", kProcAmp, 7, 5000, kControlFlagsManual,
       {{V4L2_CID_AUTO_WHITE_BALANCE, 0}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000}}, 5000},
      {"white balance automatic", kProcAmp, 7, 3000, kControlFlagsAuto,
       {{V4L2_CID_AUTO_WHITE_BALANCE, 1}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000}}, 5000},
      {"hue automatic", kProcAmp, 2, 0, kControlFlagsAuto, {{V4L2_CID_HUE_AUTO, 1}}, 0},
      {"hue manual", kProcAmp, 2, 150, kControlFlagsManual, {{V4L2_CID_HUE_AUTO, 0}, {V4L2_CID_HUE, 150}}, 150},
      // 1/64 s is 156 units of 100 us.
      {"exposure manual", kCameraControl, 4, -6, kControlFlagsManual,
       {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, 156}}, -6},
      {"exposure 1/8 s", kCameraControl, 4, -3, kControlFlagsManual, {{V4L2_CID_EXPOSURE_ABSOLUTE, 1250}}, -3},
      {"exposure automatic", kCameraControl, 4, -3, kControlFlagsAuto,
       {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}, {V4L2_CID_EXPOSURE_ABSOLUTE, 1250}}, -3},
      {"pan in degrees", kCameraControl, 0, -7, kControlFlagsManual, {{V4L2_CID_PAN_ABSOLUTE, -7 * 3600}}, -7},
      // The camera has no automatic focus: a manual value still goes through.
      {"focus manual", kCameraControl, 6, 40, kControlFlagsManual, {{V4L2_CID_FOCUS_ABSOLUTE, 40}}, 40},
  };
  // The rows run in order on one device, so later rows see what earlier ones left: "exposure
  // automatic" keeps the 1250 of the 1/8 s row, and "white balance automatic" keeps the 5000 of
  // the manual row and ignores the 3000 it passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Set(c.set, c.property, c.value, c.flags), 0);
    for (const auto& [id, value] : c.device) EXPECT_EQ(Device(id), value) << std::hex << id;
    long value = 0, flags = 0;
    EXPECT_EQ(Get(c.set, c.property, value, flags), 0);
    EXPECT_EQ(value, c.readBack);
    // The flags read back must equal the mode that was set, which is the only way an automatic
    // mode shows in a read.
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(ControlTest, AutomaticExposureWithoutAperturePriority) {
  // Menu entries 0 and 1 are V4L2_EXPOSURE_AUTO and V4L2_EXPOSURE_MANUAL, so without aperture
  // priority on offer the automatic mode must fall back to V4L2_EXPOSURE_AUTO.
  Node().controls.at(V4L2_CID_EXPOSURE_AUTO).menuEntries = {0, 1};
  EXPECT_EQ(control->SetCameraControlProperty(4, 0, kControlFlagsAuto), 0);
  EXPECT_EQ(Device(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_AUTO);
  // Shutter priority leaves the exposure time to the caller.
  Node().controls.at(V4L2_CID_EXPOSURE_AUTO).value = V4L2_EXPOSURE_SHUTTER_PRIORITY;
  long value = 0, flags = 0;
  EXPECT_EQ(control->GetCameraControlProperty(4, value, flags), 0);
  EXPECT_EQ(flags, kControlFlagsManual);
}

TEST_F(ControlTest, RangesInTheApisUnits) {
  struct Case {
    const char* what;
    long set, property;
    long min, max, step, def, caps;
  };
  // Ranges come back in the API's units: for exposure, 3 units of 100 us is about 2^-11.7 s and
  // 2047 units about 2^-2.3 s, which gives -12 to -2 after widening outward to whole powers; the
  // default -6 is 1/64 s.
  const Case cases[] = {
      {"brightness", kProcAmp, 0, -64, 64, 1, 0, kControlFlagsManual},
      {"white balance", kProcAmp, 7, 2800, 6500, 10, 4600, kControlFlagsManual | kControlFlagsAuto},
      // 3 .. 2047 units of 100 us; a step is one power of two.
      {"exposure", kCameraControl, 4, -12, -2, 1, -6, kControlFlagsManual | kControlFlagsAuto},
      {"pan", kCameraControl, 0, -10, 10, 1, 0, kControlFlagsManual},
      {"focus without automatic mode", kCameraControl, 6, 0, 250, 5, 0, kControlFlagsManual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long min = 0, max = 0, step = 0, def = 0, caps = 0;
    const long status = c.set == kProcAmp ? control->GetProcAmpRange(c.property, min, max, step, def, caps)
                                          : control->GetCameraControlRange(c.property, min, max, step, def, caps);
    EXPECT_EQ(status, 0);
    // Comparing all five values as one vector prints every mismatched field in a single message.
    EXPECT_EQ((std::vector<long>{min, max, step, def, caps}), (std::vector<long>{c.min, c.max, c.step, c.def, c.caps}));
  }
}

TEST_F(ControlTest, WhatTheDeviceLacksFails) {
  struct Case {
    const char* what;
    long set, property, flags;
  };
  const Case cases[] = {
      {"colour enable", kProcAmp, 6, kControlFlagsManual},  {"gamma (not on this camera)", kProcAmp, 5, kControlFlagsManual},
      {"roll", kCameraControl, 2, kControlFlagsManual},     {"past the set", kProcAmp, 10, kControlFlagsManual},
      {"negative", kCameraControl, -1, kControlFlagsManual}, {"automatic brightness", kProcAmp, 0, kControlFlagsAuto},
      {"automatic focus (not on this camera)", kCameraControl, 6, kControlFlagsAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long value = 0, flags = 0, min = 0, max = 0, step = 0, def = 0, caps = 0;
    EXPECT_LT(Set(c.set, c.property, 1, c.flags), 0);
    // In the automatic rows the property itself exists, so its get and range would succeed; only
    // the set is expected to fail there.
    if (c.flags == kControlFlagsAuto) continue;
    EXPECT_LT(Get(c.set, c.property, value, flags), 0);
    EXPECT_LT(c.set == kProcAmp ? control->GetProcAmpRange(c.property, min, max, step, def, caps)
                                : control->GetCameraControlRange(c.property, min, max, step, def, caps),
              0);
  }
  // A value the device refuses.
  EXPECT_LT(control->SetProcAmpProperty(0, 1000, kControlFlagsManual), 0);
}

// The driver clamps what it is given into the control's range, so a value beyond its 32 bits is
// refused before it could be cut or clamped into one the driver takes.
TEST_F(ControlTest, ValuesBeyondThirtyTwoBitsNeverReachTheDriver) {
  const int32_t before = Device(V4L2_CID_BRIGHTNESS);
  // The three values are one past INT32_MAX, one below INT32_MIN and 2^32 + 10, which cut to 32
  // bits would be 10, inside brightness's range. Long is 64 bits on Linux, so none of them
  // overflows here.
  for (const long value : {long{INT32_MAX} + 1, long{INT32_MIN} - 1, (1L << 32) + 10}) {
    LogCapture log;
    EXPECT_LT(control->SetProcAmpProperty(0, value, kControlFlagsManual), 0) << value;
    EXPECT_TRUE(log.Contains("does not fit a V4L2 control")) << value;
  }
  // The device value is unchanged, so no form of the three values reached the driver.
  EXPECT_EQ(Device(V4L2_CID_BRIGHTNESS), before);
}

TEST_F(ControlTest, ExtensionUnitRequestsReachTheVendorUnit) {
  uint8_t version[4] = {};
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), 0);
  EXPECT_EQ((std::vector<uint8_t>(version, version + 4)), (std::vector<uint8_t>{3, 1, 0, 22}));

  uint8_t value[2] = {0xAB, 0xCD};
  // Creating entry 5 in the fake unit first lets the set land there, where the next line reads it.
  Node().extensionUnit[5] = {};
  EXPECT_EQ(control->SetExtensionUnit({kExtensionUnitNode, 5, kUvcSetCur, 2, value}), 0);
  EXPECT_EQ(Node().extensionUnit[5], (std::vector<uint8_t>{0xAB, 0xCD}));

  // Requests the transport refuses before any transfer, and ones the device refuses.
  kernel->ClearCalls();
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcSetCur, 4, version}), -1);
  EXPECT_EQ(control->SetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), -1);
  EXPECT_EQ(control->GetExtensionUnit({1, 1, kUvcGetCur, 4, version}), -1);
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, nullptr}), -1);
  EXPECT_TRUE(kernel->Calls().empty());
  // Entry 9 is absent from the fake unit, so this request reaches the driver and is refused there.
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 9, kUvcGetCur, 4, version}), -1);
  // One EINTR on UVCIOC_CTRL_QUERY is retried, so the following call still returns 0.
  kernel->FailNext(UVCIOC_CTRL_QUERY, EINTR);
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), 0);
  // With the node gone, the query fails in the driver and the caller gets -1.
  Node().present = false;
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), -1);
}

class NoExtensionUnitTest : public V4L2Camera {
 protected:
  // The descriptors from an empty configuration list hold no extension unit, as in the "no
  // extension unit" case of the descriptor test.
  NoExtensionUnitTest() : V4L2Camera(usbdesc::Builder().Device().Configuration(0, {}).Take()) {}
};

TEST_F(NoExtensionUnitTest, RequestsFailNamingTheMissingUnit) {
  ASSERT_TRUE(Open());
  LogCapture log;
  uint8_t version[4] = {};
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version}), -1);
  // Open succeeds without the unit; the lack only shows on the first extension-unit request, whose
  // log line names the GUID that was looked for.
  EXPECT_TRUE(log.Contains("has no extension unit {6FF33D97-7A1F-4C0D-B2D2-59FB178964C5}"));
  // The standard controls do not need it.
  long value = 0, flags = 0;
  EXPECT_EQ(control->GetProcAmpProperty(0, value, flags), 0);
}

}  // namespace
