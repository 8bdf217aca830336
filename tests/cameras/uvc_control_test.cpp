#include <gtest/gtest.h>

#include <array>

#include "camemu/camera.h"
#include "camemu/uvc_protocol.h"
#include "platform/platform_camera_list.h"
#include "emulated_cameras.h"
#include "log_capture.h"
#include "uvc_range_cases.h"

namespace {

using UvcControls = EmulatedCameras;
namespace u = camemu::uvc;

// The current value of a control as the device holds it (little-endian).
long DeviceValue(uint8_t unit, uint8_t selector, size_t length) {
  std::array<uint8_t, 8> bytes{};
  auto device = camemu::World::Current()->Cameras().at(2);
  EXPECT_EQ(device->ControlRequest(u::kGetCur, unit, selector, {bytes.data(), length}), camemu::Status::Ok);
  long value = 0;
  for (size_t i = length; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

TEST_F(UvcControls, ValuesAndFlagsReachTheDevice) {
  auto camera = Camera(kUvc);
  long min = 0, max = 0, step = 0, def = 0;
  ASSERT_EQ(OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def), 0);
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, max, 0), 0);
  long value = 0;
  int flag = -1;
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, flag), 0);
  EXPECT_EQ(value, max);
  EXPECT_EQ(flag, 0);

  // Exposure -6 (1/64 s) is 156 units of 100 us on the wire; flag 1 hands it to the camera.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 0), 0);
  EXPECT_EQ(DeviceValue(u::kCameraTerminalId, u::kCtAeMode, 1), u::kAeManual);
  EXPECT_EQ(DeviceValue(u::kCameraTerminalId, u::kCtExposureTimeAbsolute, 4), 156);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(value, -6);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 1), 0);
  EXPECT_NE(DeviceValue(u::kCameraTerminalId, u::kCtAeMode, 1), u::kAeManual);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(UvcControls, ValuesOutsideTheReportedRangeAreRefused) {
  for (int index : {kPaxi, kPaxs, kUvc}) EXPECT_EQ(uvc_range::CheckRefusals(Camera(index)), "") << index;
  // The cases of the report that found them: brightness 1000, exposure 5 (32 s), hue -45.
  auto camera = Camera(kUvc);
  for (const auto& [prop, value] : {std::pair{OX_UVC_BRIGHTNESS, 1000L}, std::pair{OX_UVC_EXPOSURE, 5L}}) {
    LogCapture log;
    EXPECT_EQ(OxSetUVCImageProcessing(camera, prop, value, 0), -1);
    EXPECT_TRUE(log.Contains("SetUVCImageProcessing: value " + std::to_string(value) + " of PropID " +
                             std::to_string(prop) + " is outside the range "));
  }
  long min = 0, max = 0, step = 0, def = 0;
  ASSERT_EQ(OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def), 0);
  EXPECT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, min, 0), 0);  // the ends are values
  EXPECT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, 5, 1), 0);      // automatic mode ignores the value
}

TEST_F(UvcControls, MissingControlsAndClosedCamerasFail) {
  auto camera = Camera(kUvc);
  long value = 7;
  int flag = 7;
  LogCapture log;
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_COLOR_ENABLE, value, flag), -1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(flag, -1);
  OxClose(camera);
  EXPECT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_GAIN, 1, 0), -1);
}

TEST_F(UvcControls, ExtensionUnitRequestCodesAreChecked) {
  auto list = CurrentBackend().CreateCameraList();
  std::vector<CameraDeviceInfo> devices;
  list->Enumerate(devices);
  auto streamer = list->GetActivate(kPaxi)->CreateStreamer(devices.at(kPaxi));
  auto control = streamer->GetCameraControl();
  std::array<uint8_t, 4> version{};
  const auto before = Device(kPaxi).TransferCount({camemu::TransferKind::ExtensionUnit, 1});
  EXPECT_EQ(control->SetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version.data()}), -1);
  EXPECT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcSetCur, 4, version.data()}), -1);
  EXPECT_EQ(Device(kPaxi).TransferCount({camemu::TransferKind::ExtensionUnit, 1}), before);
  ASSERT_EQ(control->GetExtensionUnit({kExtensionUnitNode, 1, kUvcGetCur, 4, version.data()}), 0);
  EXPECT_EQ(version, (std::array<uint8_t, 4>{24, 7, 3, 1}));
}

}  // namespace
