// OrvixCam through the C functions: devices, opening, formats, frames, UVC controls, the
// extension-unit commands and the legacy profile.
#include <cwchar>
#include <vector>

#include "legacy/cam_ctrl.h"
#include "legacy/paxs_cam_ctrl.h"
#include "legacy_fixture.h"
#include "log_capture.h"

namespace {

// Adds nothing to LegacyTest: each test gets fresh emulated cameras, the log capture in log_, and
// Open to replace the one handle.
class LegacyCameraTest : public LegacyTest {};

TEST_F(LegacyCameraTest, OpenChoosesTheControlFamilyByProductId) {
  struct Case {
    int index;
    const wchar_t* name;
    const wchar_t* hardwareId;
    bool paxs;
    int speed;
  };
  // Each device index paired with the name and hardware ID the emulated device reports. Only the
  // product ID 0234 camera should get the PAXS control object. The speed is both returned and
  // written out, e.g. 3 for the PAXI row.
  const Case cases[] = {
      {kPaxi, L"PAXI AR0822 Camera", L"vid_2b7a&pid_0822", false, 3},
      {kPaxs, L"PAXS AR0234 Camera", L"vid_2b7a&pid_0234", true, 2},
      {kUvc, L"Generic USB Camera", L"vid_0c45&pid_6366", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    OrvixCam* cam = Open(c.index);
    wchar_t text[64];
    EXPECT_EQ(OcGetOrvixCamDeviceName(cam, text), 0);
    EXPECT_STREQ(text, c.name);
    EXPECT_EQ(OcGetDeviceHardwareID(cam, text), 0);
    EXPECT_STREQ(text, c.hardwareId);
    // The control family shows as the dynamic type of the object Control returns: a PaxsCamCtrl
    // only for the PAXS row.
    EXPECT_EQ(dynamic_cast<PaxsCamCtrl*>(cam->Control().get()) != nullptr, c.paxs);
    int speed = -1;
    EXPECT_EQ(OcGetDeviceSpeed(cam, &speed), c.speed);
    EXPECT_EQ(speed, c.speed);
  }
  // This line is logged when the PAXS device is opened, and the loop opened one, so it must be
  // somewhere in the capture.
  EXPECT_TRUE(log_.Contains("Camera is PAXS series"));
}

TEST_F(LegacyCameraTest, BadInputFailsWithoutTouchingAnything) {
  // Open(-1) gives a created but unopened handle.
  OrvixCam* cam = Open(-1);
  EXPECT_EQ(OcOpen(cam, 3), -1);  // the number of devices
  // A failed open must leave Control null rather than keep a half-built control object.
  EXPECT_EQ(cam->Control(), nullptr);
  EXPECT_EQ(OcOpen(cam, -1), -1);
  wchar_t name[8];
  EXPECT_EQ(OcGetOrvixCamDeviceName(cam, name), -1);  // nothing selected

  // Null handles, and control functions before any Open.
  EXPECT_EQ(OcOpen(nullptr, 0), -1);
  // With a null handle the call fails before it could use the null buffer or size, so only the
  // handle check is exercised.
  EXPECT_EQ(OcGetRawImageCapture(nullptr, nullptr, nullptr, 10), -1);
  EXPECT_EQ(OcSetBrightness(nullptr, 0.5), -1);
  // A created handle that never opened has no control object, so setters fail just as they do for
  // a null handle.
  EXPECT_EQ(OcSetBrightness(cam, 0.5), -1);
  EXPECT_EQ(OcGetUSBFirmwareVersion(cam, nullptr), -1);
  // Releasing a null handle is a no-op that answers success, which TearDown relies on when no
  // camera was opened.
  EXPECT_EQ(OcReleaseOrvixCamDevice(nullptr), 0);
  EXPECT_TRUE(log_.Contains("Invalid OrvixCam handle"));

  // Null buffers on an opened camera.
  cam = Open(kPaxi);
  // Each getter gets a null output on an opened camera and must refuse it with -1 instead of
  // writing through it.
  EXPECT_EQ(OcGetUSBFirmwareVersion(cam, nullptr), -1);
  EXPECT_EQ(OcGetSensorUID(cam, nullptr), -1);
  EXPECT_EQ(OcReadTimeStamp(cam, nullptr, nullptr), -1);
  EXPECT_EQ(OcGetBrightness(cam, nullptr), -1);
  EXPECT_EQ(OcGetBootdataHeaderV3(cam, nullptr), -1);
  EXPECT_EQ(OcGetUniqueSensorID(cam, nullptr), -1);
  EXPECT_EQ(OcGenI2CRead(cam, 0x3D, 2, 0, 2, nullptr), -1);
  EXPECT_EQ(OcGetRawImageCapture(cam, nullptr, nullptr, 10), -1);
  EXPECT_EQ(OcSetCaptureFormat(cam, nullptr), -1);
}

TEST_F(LegacyCameraTest, FormatsAndFramesCopyOnlyWhatTheFrameHolds) {
  OrvixCam* cam = Open(kPaxi);
  std::vector<OzFormat> formats;
  ASSERT_EQ(OcGetCaptureFormatList(cam, &formats), 0);
  // The emulated PAXI device offers seven formats, and the cases below index into this list.
  ASSERT_EQ(formats.size(), 7u);

  struct Case {
    size_t type;
    int bytes;  // the frame's own length; -1: not known beforehand (MJPG)
  };
  // Worked sizes: entry 0 is 640x480 at two bytes per pixel, 614400 bytes, exactly the capacity.
  // Entry 4 is 1920x1080 at 1.5 bytes per pixel, 3110400 bytes. Entry 5 is compressed, so only its
  // bounds are checked.
  const Case cases[] = {{0, 640 * 480 * 2}, {4, 1920 * 1080 * 3 / 2}, {5, -1}};
  for (const auto& c : cases) {
    const OzFormat& f = formats[c.type];
    SCOPED_TRACE(f.format);
    ASSERT_EQ(OcSetCaptureFormat(cam, &f), 0);
    // The documented buffer and a guard behind it that must stay untouched.
    const size_t capacity = size_t{f.width} * f.height * 2;
    std::vector<unsigned char> buffer(capacity + 64, 0xA5);
    int size = 0;
    ASSERT_EQ(OcGetRawImageCapture(cam, buffer.data(), &size, 2000), 0);
    if (c.bytes > 0) { EXPECT_EQ(size, c.bytes); }
    EXPECT_GT(size, 0);
    EXPECT_LE(static_cast<size_t>(size), capacity);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<long>(capacity), buffer.end(),
                            [](unsigned char b) { return b == 0xA5; }));
  }
}

TEST_F(LegacyCameraTest, FormatZeroIsRefusedSilently) {
  OrvixCam* cam = Open(kPaxi);
  // Lines from opening reach the sinks on the logger thread. Settling first keeps them from
  // arriving late in the two captures made next, which would break the Empty checks.
  log_.Settle();
  const LegacyLogCapture legacy;
  const LogCapture current;
  // The first field, the format code, is zero; the other fields are an ordinary 640x480 at 30
  // request.
  const OzFormat none{0, 640, 480, 30, 0};
  EXPECT_EQ(OcSetCaptureFormat(cam, &none), -1);
  // Both the legacy logger and the current one must stay silent for this refusal.
  EXPECT_TRUE(legacy.Empty());
  EXPECT_TRUE(current.Empty());
}

TEST_F(LegacyCameraTest, ATimedOutCaptureKeepsItsRequest) {
  OrvixCam* cam = Open(kPaxi);
  std::vector<OzFormat> formats;
  OcGetCaptureFormatList(cam, &formats);
  ASSERT_EQ(OcSetCaptureFormat(cam, &formats[0]), 0);
  std::vector<unsigned char> buffer(640 * 480 * 2);
  int size = 0;
  // A first capture with a long wait starts the stream, so the short waits below meet a running
  // stream.
  ASSERT_EQ(OcGetRawImageCapture(cam, buffer.data(), &size, 2000), 0);
  // Frames come every 33 ms: a wait of 1 ms right after one mostly finds none. On a loaded
  // machine the next frame may already be waiting, so take frames until a wait times out.
  int result = 0;
  // The loop stops at the first nonzero answer. Twenty tries bound it in case every 1 ms wait
  // happens to find a frame.
  for (int attempt = 0; attempt < 20 && result == 0; ++attempt) result = OcGetRawImageCapture(cam, buffer.data(), &size, 1);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(log_.Contains("Wait Sample Image Timeout 1 ms"));
  // Settle so the timeout's log traffic is done before the frame count is taken as the baseline.
  log_.Settle();
  const uint64_t frames = Device(kPaxi).TransferCount({camemu::TransferKind::Frame, 0});
  EXPECT_EQ(OcGetRawImageCapture(cam, buffer.data(), &size, 2000), 0);
  // The pending stream delivered the next frame: no second start with its own first frame.
  EXPECT_EQ(Device(kPaxi).TransferCount({camemu::TransferKind::Frame, 0}), frames + 1);
}

TEST_F(LegacyCameraTest, UvcControlsOnEveryCamera) {
  for (int index : {kPaxi, kPaxs, kUvc}) {
    SCOPED_TRACE(index);
    OrvixCam* cam = Open(index);
    long min = 0, max = 0, step = 0, def = 0, flags = 0;
    ASSERT_EQ(OcGetPropertyRange(cam, OZ_PROP_BRIGHTNESS, &min, &max, &step, &def, &flags), 0);
    // The top of the reported range is valid on every camera whatever its range. It is set with
    // flag 0, so the read must return that same value and flag.
    EXPECT_EQ(OcSetPropertyValue(cam, OZ_PROP_BRIGHTNESS, max, 0), 0);
    long value = 0;
    int flag = -1;
    EXPECT_EQ(OcGetPropertyValue(cam, OZ_PROP_BRIGHTNESS, &value, &flag), 0);
    EXPECT_EQ(value, max);
    EXPECT_EQ(flag, 0);
  }
}

TEST_F(LegacyCameraTest, ExtensionUnitCommands) {
  OrvixCam* cam = Open(kPaxi);
  char version[16];
  EXPECT_EQ(OcGetUSBFirmwareVersion(cam, version), 0);
  // Four dot-separated fields, null-terminated within the 16-byte buffer.
  EXPECT_STREQ(version, "24.07.03.01");
  unsigned char uid[16];
  EXPECT_EQ(OcGetSensorUID(cam, uid), 0);
  // Only the first and last of the sixteen UID bytes are checked. The control test sees the same
  // bytes as a hex string.
  EXPECT_EQ(uid[0], 0x4A);
  EXPECT_EQ(uid[15], 0x6E);

  std::vector<OzFormat> formats;
  OcGetCaptureFormatList(cam, &formats);
  OcSetCaptureFormat(cam, &formats[0]);
  std::vector<unsigned char> buffer(640 * 480 * 2);
  int size = 0;
  // A frame is captured first so that the time stamp's frame count has something to count and is
  // at least 1.
  ASSERT_EQ(OcGetRawImageCapture(cam, buffer.data(), &size, 2000), 0);
  unsigned int frameCount = 0, timestamp = 0;
  EXPECT_EQ(OcReadTimeStamp(cam, &frameCount, &timestamp), 0);
  EXPECT_GE(frameCount, 1u);
  EXPECT_TRUE(log_.Contains("Get Time Stamp SUCCESS! frame count="));

  // The generic camera has no extension unit.
  cam = Open(kUvc);
  EXPECT_EQ(OcGetUSBFirmwareVersion(cam, version), -1);
  EXPECT_TRUE(log_.Contains("Get USB Version Fail!"));
}

TEST_F(LegacyCameraTest, LegacyProfiles) {
  // A complete profile: 1280x720 YUY2 at 30 fps for streaming and ISP control mode. Its brightness
  // 0.5 and exposure 20000 are checked below.
  const char* good = R"({"ProfileName":"p","ControlMode":"ISP",
    "CameraProfile":{"Width":1280,"Height":720,"Framerate":30,"PixelFormat":"YUY2"},
    "ISPProfiles":{"AE_EXP_TIME":20000,"AE_EXP_GAIN":2,"AE_EXP_MODE":12,"AWB_MODE":true,"AWB_TEMP":5000,
      "Brightness":0.5,"Backlight_Compensation":1.0,"Contrast":0.0,"Saturation":1.0,"Gamma":2.2,"Denoise":0.0,
      "Sharpness":0.0,"Flip_Mode":0,"Effect_Mode":0,"ZoomTarget":1.0,"Zoom_CTX":0.5,"Zoom_CTY":0.5,
      "Flick_Mode":0,"Jpeg_Qual":90,"Fixed_FPS":30}})";
  OrvixCam* cam = Open(kPaxi);
  struct Bad {
    const char* text;
  };
  // Three refusals: text that is not JSON, a control mode without a CameraProfile, and a numeric
  // control mode.
  const Bad bad[] = {{"not json"}, {"{\"ControlMode\":\"ISP\"}"}, {"{\"ControlMode\":3,\"CameraProfile\":{}}"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(OcLoadProfileSetting(cam, b.text), -1);
  }
  // Failed parses log this line even through OcLoadProfileSetting, which takes text rather than a
  // path.
  EXPECT_TRUE(log_.Contains("LoadProfileSettingFromPath Fail!."));
  EXPECT_EQ(OcLoadProfileSettingFromPath(cam, "/nonexistent/profile.json"), -1);
  // All three loads failed, so there are no settings to apply.
  EXPECT_EQ(OcSetProfileControlConfig(cam), -1);  // nothing loaded

  ASSERT_EQ(OcLoadProfileSetting(cam, good), 0);
  EXPECT_EQ(OcSetProfileStreamingConfig(cam), 0);
  // The log names the width, height, rate and format that were matched.
  EXPECT_TRUE(log_.Contains("Match the Streaming Profile Setting. [1]W:1280 H:720 FPS:30 Format:YUY2"));
  EXPECT_EQ(OcSetProfileControlConfig(cam), 0);
  // Brightness 0.5 lands as 0x0800, the Q4.12 encoding the control test checks. Exposure 20000
  // fits the low half of the exposure time, in register 0x500E.
  EXPECT_EQ(IspRegister(0x7000), 0x0800);
  EXPECT_EQ(IspRegister(0x500E), 20000);

  std::string other = good;
  // Only the control mode changes, so the text still loads. The unknown mode XYZ is refused only
  // when the settings are applied.
  other.replace(other.find("\"ISP\""), 5, "\"XYZ\"");
  ASSERT_EQ(OcLoadProfileSetting(cam, other.c_str()), 0);
  EXPECT_EQ(OcSetProfileControlConfig(cam), -1);
  EXPECT_TRUE(log_.Contains("SetProfileControlConfig Fail! Control Mode Fail. Mode:XYZ"));
}

}  // namespace
