// The legacy C functions called with what a careless or hostile caller passes: null handles,
// cameras never opened or already closed, null out-pointers and buffers, sizes of 0, negative and
// INT_MAX, property numbers and targets outside their ranges, paths that are no file. Every row
// is one call and the answer the legacy layer documents for it: the result, and the error line
// logged (or that none is).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "legacy_camera_calls.h"
#include "legacy_fixture.h"
#include "log_capture.h"

namespace {

// The log level SetUp selects so that rows see only error lines; the OcSetLogLevel(INT_MIN) row
// puts it back to this value before it returns, so the rows after it log again.
constexpr int kErrorLevel = 4;

// The handles the rows call with.
struct Subject {
  OrvixCam* fresh = nullptr;   // created, never opened
  OrvixCam* closed = nullptr;  // opened on the PAXI camera, then closed
  OrvixCam* paxi = nullptr;    // open on the PAXI camera, its first format selected
  OrvixCam* paxs = nullptr;    // open on the PAXS camera
  OrvixCam* uvc = nullptr;     // open on the plain UVC camera
  // Copied from the PAXI camera's first listed format and selected in SetUp; rows that change the
  // format alter a local copy, so this one stays as SetUp left it.
  OzFormat format{};
  // SetUp checks that one capture fills this buffer exactly, and CaptureAfterRefused compares its
  // capture size against the same length.
  std::vector<unsigned char> frame;  // width x height x 2 bytes of `format`
};

// One table row: a call made against the shared Subject, the value it must return, and the error
// text the log must contain.
struct BadInput {
  // The label SCOPED_TRACE prints, so a failed expectation names the row it came from.
  std::string call;
  // Returns whatever the test compares with `result`; helper lambdas fold several checks into one
  // number, such as 0 for all right and 1 or 2 for a fault.
  std::function<int(Subject&)> run;
  int result;
  // A message is looked for in the legacy capture and in the current logger's capture, so either
  // one may hold it; with nullptr, the legacy capture must have no lines at all.
  const char* message;  // an error line of either logger; nullptr: no error is logged
};

// Every camera function refuses a null handle, and a control function refuses a camera that
// has no control object yet, before doing anything else.
std::vector<BadInput> HandleRows() {
  // The rows are built from the CameraCalls() table, so a call added there gets its handle rows
  // without any edit here.
  std::vector<BadInput> rows;
  for (const CameraCall& call : CameraCalls()) {
    // Each call gets a null-handle row, and each one must return -1 and log the same handle error.
    rows.push_back({std::string(call.name) + "(null)", [&call](Subject&) { return call.run(nullptr); }, -1,
                    "Invalid OrvixCam handle"});
    // Only calls marked as control calls also get a row with the created but never opened handle;
    // the other calls are left to the explicit rows in Rows().
    if (call.control) {
      rows.push_back({std::string(call.name) + "(never opened)", [&call](Subject& s) { return call.run(s.fresh); },
                      -1, "Camera is not opened"});
    }
  }
  return rows;
}

// Property `number` reads as property `same` does: 0 when both read and agree.
int SameProperty(OrvixCam* cam, int number, int same) {
  // Reads property `number`, then property `same`, and compares both the value and the flag.
  long value = 0, expected = 0;
  int flag = 0, expectedFlag = 0;
  // The results are kept apart so a failed row shows which step went wrong: -1 when the first read
  // fails, -2 when the second fails, 1 when both succeed but differ, and 0 only when they match;
  // every row that uses this expects 0.
  if (OcGetPropertyValue(cam, number, &value, &flag) != 0) return -1;
  if (OcGetPropertyValue(cam, same, &expected, &expectedFlag) != 0) return -2;
  return value == expected && flag == expectedFlag ? 0 : 1;
}

// Every capture in the rows goes through here, so all of them pass the same last argument.
int Capture(OrvixCam* cam, unsigned char* buffer, int* size) { return OcGetRawImageCapture(cam, buffer, size, 1000); }

// Selects a frame size the camera does not have, then captures: 0 when the frame arrives whole.
int CaptureAfterRefused(Subject& s, uint16_t width, uint16_t height) {
  // A copy of the selected format with only the size changed, so the subject's own format stays
  // valid for the rows that follow.
  OzFormat format = s.format;
  format.width = width;
  format.height = height;
  // The set must be refused with exactly -1; any other result, success included, returns 1.
  if (OcSetCaptureFormat(s.paxi, &format) != -1) return 1;
  int size = 0;
  // The capture after the refusal must still deliver the old size. For a 640x480 first format the
  // buffer is 614400 bytes, and a size of 4 after a refused 2 x 2 would return 2.
  return Capture(s.paxi, s.frame.data(), &size) == 0 && size == static_cast<int>(s.frame.size()) ? 0 : 2;
}

// Builds an array nested `depth` deep: Nested(3) is "[[[]]]", and Nested(100000) is 200000
// characters long.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::vector<BadInput> Rows() {
  // NaN and infinity feed the floating-point setters, whose range checks must refuse these values
  // and not let them through.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The handle rows come first; the hand-written rows are appended after them at the end of this
  // function.
  std::vector<BadInput> rows = HandleRows();
  const std::vector<BadInput> more = {
      {"OcReleaseOrvixCamDevice(null)", [](Subject&) { return OcReleaseOrvixCamDevice(nullptr); }, 0, nullptr},

      // A camera never opened: what needs no device answers, the rest is refused.
      {"OcOpen(-1)", [](Subject& s) { return OcOpen(s.fresh, -1); }, -1, "Device index out of range: -1, count: 3"},
      {"OcOpen(3)", [](Subject& s) { return OcOpen(s.fresh, 3); }, -1, "Device index out of range: 3, count: 3"},
      {"OcOpen(INT_MAX)", [](Subject& s) { return OcOpen(s.fresh, INT_MAX); }, -1,
       "Device index out of range: 2147483647, count: 3"},
      {"OcClose(never opened)", [](Subject& s) { return OcClose(s.fresh); }, 0, nullptr},
      {"OcGetOrvixCamDeviceName(never opened)",
       [](Subject& s) {
         // The buffer exists only so the pointer is not null; the row expects -1 and no log line.
         wchar_t name[64];
         return OcGetOrvixCamDeviceName(s.fresh, name);
       },
       -1, nullptr},
      {"OcGetDeviceHardwareID(never opened)",  // the empty text of no selected device
       [](Subject& s) {
         // Four 'x' markers show how far the call wrote.
         wchar_t id[4] = {L'x', L'x', L'x', L'x'};
         // Passes only when the call returns 0, writes just the terminating L'\0' at index 0, and
         // leaves index 1 untouched, which means nothing was written past the empty text.
         return OcGetDeviceHardwareID(s.fresh, id) == 0 && id[0] == L'\0' && id[1] == L'x' ? 0 : 1;
       },
       0, nullptr},
      {"OcGetDeviceSpeed(never opened)",
       [](Subject& s) {
         // Starts at -1 so the check can tell a written value from one left alone.
         int speed = -1;
         // Both the return value and the out-value must be UsbLowSpeed.
         return OcGetDeviceSpeed(s.fresh, &speed) == UsbLowSpeed && speed == UsbLowSpeed ? 0 : 1;
       },
       0, nullptr},
      {"OcGetCaptureFormatList(never opened)",
       [](Subject& s) {
         // Two entries are present beforehand so the row can see the refusal empty the caller's
         // list.
         std::vector<OzFormat> formats(2);
         // Gives -1 only when the call returns -1 and the list is emptied; a list left with
         // entries gives 1, which then fails against the row's -1.
         return OcGetCaptureFormatList(s.fresh, &formats) == -1 && formats.empty() ? -1 : 1;
       },
       -1, "Camera is not open"},
      {"OcSetCaptureFormat(never opened)", [](Subject& s) { return OcSetCaptureFormat(s.fresh, &s.format); }, -1,
       "Camera is not open"},
      {"OcGetRawImageCapture(never opened)",
       [](Subject& s) {
         int size = 0;
         // The PAXI-sized buffer is large enough, so the refusal can come only from the handle's
         // state, as the "camera open: 0" text shows.
         return Capture(s.fresh, s.frame.data(), &size);
       },
       -1, "GetRawImageCapture Fail! camera open: 0"},
      {"OcGetPropertyValue(never opened)",
       [](Subject& s) {
         long value = 0;
         int flag = 0;
         // A property read on a camera never opened returns -1 with no log line.
         return OcGetPropertyValue(s.fresh, OZ_PROP_BRIGHTNESS, &value, &flag);
       },
       -1, nullptr},
      {"OcGetUSBFirmwareVersion(never opened)",
       [](Subject& s) {
         char version[16];
         // The row expects -1 and the "Get USB Version Fail!" line.
         return OcGetUSBFirmwareVersion(s.fresh, version);
       },
       -1, "Get USB Version Fail!"},
      {"OcGetSensorUID(never opened)",
       [](Subject& s) {
         unsigned char uid[16];
         // The row expects -1 and the "Get Sensor UID Fail!" line.
         return OcGetSensorUID(s.fresh, uid);
       },
       -1, "Get Sensor UID Fail!"},
      // Devices are listed, so the one-byte commands have somewhere to go, but no camera is open.
      {"OcGotoProgramMode(never opened)", [](Subject& s) { return OcGotoProgramMode(s.fresh); }, -1, nullptr},
      {"OcResetUVC(never opened)", [](Subject& s) { return OcResetUVC(s.fresh); }, -1, nullptr},
      {"OcGotoSaveOSPProfile(never opened, 255)", [](Subject& s) { return OcGotoSaveOSPProfile(s.fresh, 255); }, -1,
       nullptr},
      {"OcReadTimeStamp(never opened)",
       [](Subject& s) {
         unsigned frames = 0, stamp = 0;
         // Valid out-pointers, so the refusal comes from the camera state and not from the
         // null-pointer check tested later on.
         return OcReadTimeStamp(s.fresh, &frames, &stamp);
       },
       -1, "Get Time Stamp Fail!"},
      {"OcRecoverDefaultSetting(never opened)", [](Subject& s) { return OcRecoverDefaultSetting(s.fresh); }, -1,
       nullptr},
      {"OcSetProfileStreamingConfig(nothing loaded)", [](Subject& s) { return OcSetProfileStreamingConfig(s.fresh); },
       -1, "SetProfileStreamingConfig Fail! No profile loaded"},
      {"OcSetProfileControlConfig(nothing loaded)", [](Subject& s) { return OcSetProfileControlConfig(s.paxi); }, -1,
       "SetProfileControlConfig Fail! No profile loaded"},

      // A closed camera keeps its control object, but nothing reaches the device any more.
      {"OcGetCaptureFormatList(closed)",
       [](Subject& s) {
         std::vector<OzFormat> formats;
         // An empty list is passed, so the row tests only the closed state.
         return OcGetCaptureFormatList(s.closed, &formats);
       },
       -1, "Camera is not open"},
      {"OcGetRawImageCapture(closed)",
       [](Subject& s) {
         int size = 0;
         // A closed handle logs the same "camera open: 0" text as one never opened.
         return Capture(s.closed, s.frame.data(), &size);
       },
       -1, "GetRawImageCapture Fail! camera open: 0"},
      {"OcSetPropertyValue(closed)", [](Subject& s) { return OcSetPropertyValue(s.closed, OZ_PROP_BRIGHTNESS, 1, 0); },
       -1, nullptr},
      {"OcGetSensorUID(closed)",
       [](Subject& s) {
         unsigned char uid[16];
         // The same UID failure text as for a camera that was never opened.
         return OcGetSensorUID(s.closed, uid);
       },
       -1, "Get Sensor UID Fail!"},
      {"OcResetUVC(closed)", [](Subject& s) { return OcResetUVC(s.closed); }, -1, nullptr},
      {"OcRecoverDefaultSetting(closed)", [](Subject& s) { return OcRecoverDefaultSetting(s.closed); }, -1,
       "RecoverDefaultSetting Fail!"},
      {"OcSetBrightness(closed)", [](Subject& s) { return OcSetBrightness(s.closed, 0.5); }, -1, "I2C Write Fail!"},
      {"OcGetExposureTime(closed)",
       [](Subject& s) {
         unsigned value = 0;
         // Fails at the address step, so its error line differs from the setter's "I2C Write
         // Fail!".
         return OcGetExposureTime(s.closed, &value);
       },
       -1, "I2C Set Address Fail!"},
      {"OcCheckHeaderVer(closed)", [](Subject& s) { return OcCheckHeaderVer(s.closed); }, -1,
       "Check Header Version Fail!"},
      {"OcGenI2CWrite(closed)",
       [](Subject& s) {
         // Two zeroed bytes written to device 0x54 with two-byte register addressing; the row
         // expects -1 and no log line.
         const unsigned char data[2] = {};
         return OcGenI2CWrite(s.closed, 0x54, 2, 0, 2, data);
       },
       -1, nullptr},

      // Null out-pointers and buffers.
      {"OcGetVideoDeviceList(null list)", [](Subject& s) { return OcGetVideoDeviceList(s.paxi, nullptr); }, -1,
       "names is NULL"},
      {"OcGetVideoDeviceListWithLocation(null list)",
       [](Subject& s) { return OcGetVideoDeviceListWithLocation(s.paxi, nullptr); }, -1, "devices is NULL"},
      {"OcGetOrvixCamDeviceName(null)", [](Subject& s) { return OcGetOrvixCamDeviceName(s.paxi, nullptr); }, -1,
       "name is NULL"},
      {"OcGetDeviceHardwareID(null)", [](Subject& s) { return OcGetDeviceHardwareID(s.paxi, nullptr); }, -1,
       "id is NULL"},
      {"OcGetDeviceSpeed(null)", [](Subject& s) { return OcGetDeviceSpeed(s.paxi, nullptr); }, UsbSuperSpeed,
       nullptr},
      {"OcGetCaptureFormatList(null list)", [](Subject& s) { return OcGetCaptureFormatList(s.paxi, nullptr); }, -1,
       "formats is NULL"},
      {"OcSetCaptureFormat(null)", [](Subject& s) { return OcSetCaptureFormat(s.paxi, nullptr); }, -1,
       "format is NULL"},
      {"OcGetRawImageCapture(null buffer)",
       [](Subject& s) {
         int size = 0;
         // The camera is open here, so the text reads "camera open: 1", which tells this case
         // apart from the closed-handle rows.
         return Capture(s.paxi, nullptr, &size);
       },
       -1, "GetRawImageCapture Fail! camera open: 1"},
      {"OcGetRawImageCapture(null size)", [](Subject& s) { return Capture(s.paxi, s.frame.data(), nullptr); }, 0,
       nullptr},
      {"OcGetPropertyValue(null flag)",
       [](Subject& s) {
         // The plain UVC camera is used, so the null check is reached on the generic property
         // path.
         long value = 0;
         // Only a fragment of the message is required, and it comes from whichever logger reports
         // the null pointer.
         return OcGetPropertyValue(s.uvc, OZ_PROP_BRIGHTNESS, &value, nullptr);
       },
       -1, "is NULL"},
      {"OcGetPropertyRange(null def)",
       [](Subject& s) {
         // Every out-pointer but `def` is valid, which isolates that one argument.
         long min = 0, max = 0, step = 0, flags = 0;
         return OcGetPropertyRange(s.uvc, OZ_PROP_BRIGHTNESS, &min, &max, &step, nullptr, &flags);
       },
       -1, "is NULL"},
      {"OcGetUSBFirmwareVersion(null)", [](Subject& s) { return OcGetUSBFirmwareVersion(s.paxi, nullptr); }, -1,
       nullptr},
      {"OcGetSensorUID(null)", [](Subject& s) { return OcGetSensorUID(s.paxi, nullptr); }, -1,
       "Get Sensor UID Fail!"},
      {"OcReadTimeStamp(null frame count)",
       [](Subject& s) {
         unsigned stamp = 0;
         // Only the frame count is null; the expected text names both pointers.
         return OcReadTimeStamp(s.paxi, nullptr, &stamp);
       },
       -1, "frameCount && timestamp is NULL"},
      {"OcLoadProfileSetting(null)", [](Subject& s) { return OcLoadProfileSetting(s.paxi, nullptr); }, -1,
       "LoadProfileSetting Fail! JSON text is NULL"},
      {"OcLoadProfileSettingFromPath(null)", [](Subject& s) { return OcLoadProfileSettingFromPath(s.paxi, nullptr); },
       -1, "LoadProfileSettingFromPath Fail!. cannot open (null)"},
      {"OcGetPAXSFirmwareVersion(null)", [](Subject& s) { return OcGetPAXSFirmwareVersion(s.paxi, nullptr); }, -1,
       nullptr},
      {"OcGetBootdataHeader(null)", [](Subject& s) { return OcGetBootdataHeader(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetBootdataHeaderV3(null)", [](Subject& s) { return OcGetBootdataHeaderV3(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetUniqueSensorID(null)", [](Subject& s) { return OcGetUniqueSensorID(s.paxi, nullptr); }, -1, nullptr},
      {"OcDownloadBootdata(null)", [](Subject& s) { return OcDownloadBootdata(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetOSPProfile(null)", [](Subject& s) { return OcGetOSPProfile(s.paxi, nullptr); }, -1, nullptr},
      {"OcSetOSPProfile(null)", [](Subject& s) { return OcSetOSPProfile(s.paxi, nullptr); }, -1, "profile is NULL"},
      {"OcGetOSPProfileConfig(null)", [](Subject& s) { return OcGetOSPProfileConfig(s.paxi, nullptr); }, -1,
       "config is NULL"},
      {"OcSetOSPProfileConfig(null)", [](Subject& s) { return OcSetOSPProfileConfig(s.paxi, nullptr); }, -1,
       "config is NULL"},
      {"OcUVC_AP1302_I2C_Read(null)", [](Subject& s) { return OcUVC_AP1302_I2C_Read(s.paxi, 0x7000, nullptr); }, -1,
       nullptr},
      {"OcGenI2CRead(null data)", [](Subject& s) { return OcGenI2CRead(s.paxi, 0x54, 2, 0, 4, nullptr); }, -1,
       nullptr},
      {"OcGenI2CWrite(null data)", [](Subject& s) { return OcGenI2CWrite(s.paxi, 0x54, 2, 0, 4, nullptr); }, -1,
       nullptr},
      // A device address beyond seven bits or a register beyond its width would reach another one.
      {"OcGenI2CRead(device 0xD4)",
       [](Subject& s) {
         // 0xD4 is above 0x7F, the largest seven-bit address.
         unsigned char data[4] = {};
         // Refused with a message that repeats the address.
         return OcGenI2CRead(s.paxi, 0xD4, 2, 0, 4, data);
       },
       -1, "I2C device address 0xD4 is not a 7-bit address"},
      {"OcGenI2CWrite(register 0x154 in one byte)",
       [](Subject& s) {
         // Register 0x154 does not fit the one-byte register width, whose largest value is 0xFF.
         const unsigned char data[2] = {1, 2};
         return OcGenI2CWrite(s.paxi, 0x54, 1, 0x154, 2, data);
       },
       -1, nullptr},
      {"OcGetSensorReg(null)", [](Subject& s) { return OcGetSensorReg(s.paxi, 0x10, 0x3000, nullptr); }, -1, nullptr},
      {"OcGetExposureTime(null)", [](Subject& s) { return OcGetExposureTime(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetBrightness(null)", [](Subject& s) { return OcGetBrightness(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetISPTestPattern(null)", [](Subject& s) { return OcGetISPTestPattern(s.paxi, nullptr); }, -1, nullptr},
      {"OcGetCurrentExposureGain(null)", [](Subject& s) { return OcGetCurrentExposureGain(s.paxi, nullptr); }, -1,
       nullptr},
      {"OcGetOrvixSDKVersion(null)", [](Subject&) { return OcGetOrvixSDKVersion(nullptr); }, -1, nullptr},
      {"OcGetBootdataHeaderFromFile(null record)",
       [](Subject&) { return OcGetBootdataHeaderFromFile(nullptr, "bootdata.bin"); }, -1, nullptr},
      {"OcGetBootdataHeaderV3FromFile(null path)",
       [](Subject&) {
         // The record buffer is valid; only the path is null.
         unsigned char record[125];
         return OcGetBootdataHeaderV3FromFile(record, nullptr);
       },
       -1, nullptr},
      {"OcGetPAXSBootdataHeaderV3FromFile(null record)",
       [](Subject&) { return OcGetPAXSBootdataHeaderV3FromFile(nullptr, "paxs.bin"); }, -1, nullptr},
      {"OcStartFWDownload(null path)", [](Subject&) { return OcStartFWDownload(OZ_FW_TARGET_RAM, nullptr); }, -1,
       "Firmware binary or target not specified"},

      // Property numbers, formats and targets outside their ranges.
      // A number outside 0..16 is property 0 of its interface: below 10 the processing amplifier's
      // brightness, above 16 the camera control's pan.
      {"OcGetPropertyValue(99)", [](Subject& s) { return SameProperty(s.uvc, 99, OZ_PROP_PAN); }, 0, nullptr},
      {"OcGetPropertyValue(INT_MIN)",
       [](Subject& s) { return SameProperty(s.uvc, INT_MIN, OZ_PROP_BRIGHTNESS); }, 0, nullptr},
      {"OcGetPropertyRange(-1)",
       [](Subject& s) {
         // Per the note above, -1 is below 10 and maps to brightness, so the range read succeeds
         // and returns 0.
         long min = 0, max = 0, step = 0, def = 0, flags = 0;
         return OcGetPropertyRange(s.uvc, -1, &min, &max, &step, &def, &flags);
       },
       0, nullptr},
      {"OcSetPropertyValue(INT_MAX)", [](Subject& s) { return OcSetPropertyValue(s.uvc, INT_MAX, 0, 0); }, 0,
       nullptr},
      {"OcSetPropertyValue(brightness LONG_MAX)",
       [](Subject& s) { return OcSetPropertyValue(s.uvc, OZ_PROP_BRIGHTNESS, LONG_MAX, 0); }, -1, nullptr},
      {"OcSetPropertyValue(brightness LONG_MIN)",
       [](Subject& s) { return OcSetPropertyValue(s.uvc, OZ_PROP_BRIGHTNESS, LONG_MIN, 0); }, -1, nullptr},
      {"OcSetCaptureFormat(format 0)",
       [](Subject& s) {
         // Format code 0 is refused without an error line.
         OzFormat format = s.format;
         format.format = 0;
         return OcSetCaptureFormat(s.paxi, &format);
       },
       -1, nullptr},
      {"OcSetCaptureFormat(format INT_MIN)",
       [](Subject& s) {
         // The most negative format code is refused the same way.
         OzFormat format = s.format;
         format.format = INT_MIN;
         return OcSetCaptureFormat(s.paxi, &format);
       },
       -1, nullptr},
      {"OcSetCaptureFormat(index 255)",
       [](Subject& s) {
         // The bad media-type index must appear in the error text as "MediaType: 255".
         OzFormat format = s.format;
         format.mediatypeIdx = 255;
         return OcSetCaptureFormat(s.paxi, &format);
       },
       -1, "MediaType: 255"},
      {"OcStartFWDownload(target 0)", [](Subject&) { return OcStartFWDownload(0, ""); }, -1,
       "Firmware binary or target not specified"},
      {"OcStartFWDownload(target INT_MIN)", [](Subject&) { return OcStartFWDownload(INT_MIN, "fx3.img"); }, -1,
       "Cannot open firmware file: fx3.img"},
      {"OcGenI2CRead(register width 3)",
       [](Subject& s) {
         // A register width of 3 is refused.
         unsigned char data[4];
         return OcGenI2CRead(s.paxi, 0x54, 3, 0, 4, data);
       },
       -1, nullptr},
      {"OcGenI2CWrite(register width 0)",
       [](Subject& s) {
         // A register width of 0 is refused as well.
         const unsigned char data[4] = {};
         return OcGenI2CWrite(s.paxi, 0x54, 0, 0, 4, data);
       },
       -1, nullptr},

      // Values outside a control's range are refused before any transfer.
      {"OcSetExposureTime(0)", [](Subject& s) { return OcSetExposureTime(s.paxi, 0); }, -1, "Exposure Time range"},
      {"OcSetExposureTime(UINT_MAX)", [](Subject& s) { return OcSetExposureTime(s.paxi, UINT_MAX); }, -1,
       "Exposure Time range"},
      {"OcSetExposureGain(0)", [](Subject& s) { return OcSetExposureGain(s.paxi, 0); }, -1, "Exosure Gain Range"},
      {"OcSetTemperature(0)", [](Subject& s) { return OcSetTemperature(s.paxs, 0); }, -1, "Temperature Range"},
      {"OcSetBrightness(NaN)", [](Subject& s) { return OcSetBrightness(s.paxi, kNaN); }, -1, "Brightness range"},
      {"OcSetGamma(infinity)", [](Subject& s) { return OcSetGamma(s.paxi, kInfinity); }, -1, "Gamma range"},
      {"OcSetDigitalZoomTarget(-infinity)", [](Subject& s) { return OcSetDigitalZoomTarget(s.paxs, -kInfinity); }, -1,
       "Digital Zoom Range"},
      {"OcSetDigitalZoom_CT_X(NaN)", [](Subject& s) { return OcSetDigitalZoom_CT_X(s.paxi, kNaN); }, -1,
       "Digital Zoom CT X"},
      {"OcSetBacklightCompensation(DBL_MAX)",
       [](Subject& s) { return OcSetBacklightCompensation(s.paxi, std::numeric_limits<double>::max()); }, -1,
       "Backlight Compensation range"},

      // Sizes of 0, negative and INT_MAX.
      {"OcGenI2CRead(0 bytes)",
       [](Subject& s) {
         // A zero-byte read succeeds with no log line; the buffer is a real byte, so this row does
         // not also test a null pointer.
         unsigned char byte = 0;
         return OcGenI2CRead(s.paxi, 0x54, 2, 0, 0, &byte);
       },
       0, nullptr},
      {"OcGenI2CRead(65535 bytes)",
       [](Subject& s) {
         // The refusal is logged as an address failure for register 0000.
         std::vector<unsigned char> data(65535);
         return OcGenI2CRead(s.paxi, 0x54, 2, 0, 65535, data.data());
       },
       -1, "I2C Set Address Fail! AddrReg=0000"},
      {"OcGenI2CWrite(256 bytes)",
       [](Subject& s) {
         // A 256-byte write is refused without an error line.
         std::vector<unsigned char> data(256);
         return OcGenI2CWrite(s.paxi, 0x54, 2, 0, 256, data.data());
       },
       -1, nullptr},
      {"OcGenI2CRead(register above 16 bits)",
       [](Subject& s) {
         // 0x10000 is one past 0xFFFF, the largest two-byte register.
         unsigned char data[2];
         return OcGenI2CRead(s.paxi, 0x54, 2, 0x10000, 2, data);
       },
       -1, nullptr},
      // Cut to 16 bits this would overwrite the header version at 0x0000.
      {"OcGenI2CWrite(register above 16 bits)",
       [](Subject& s) {
         // One byte, 0x77, to the register that would truncate to 0x0000.
         const unsigned char data[1] = {0x77};
         return OcGenI2CWrite(s.paxi, 0x54, 2, 0x10000, 1, data);
       },
       -1, nullptr},
      {"OcSetCaptureFormat(0 x 0)",
       [](Subject& s) {
         // A 0 x 0 size is refused.
         OzFormat format = s.format;
         format.width = 0;
         format.height = 0;
         return OcSetCaptureFormat(s.paxi, &format);
       },
       -1, nullptr},
      // A refused format leaves the format frames are captured in, and the size of the buffer.
      {"OcGetRawImageCapture(after a refused 2 x 2)", [](Subject& s) { return CaptureAfterRefused(s, 2, 2); }, 0,
       "SetFrameSize Fail!"},
      {"OcGetRawImageCapture(after a refused 65535 x 65535)",
       [](Subject& s) { return CaptureAfterRefused(s, 65535, 65535); }, 0, "SetFrameSize Fail!"},

      // Paths that name no file.
      {"OcLoadProfileSettingFromPath(empty)", [](Subject& s) { return OcLoadProfileSettingFromPath(s.paxi, ""); }, -1,
       "LoadProfileSettingFromPath Fail!. cannot open"},
      {"OcLoadProfileSettingFromPath(folder)", [](Subject& s) { return OcLoadProfileSettingFromPath(s.paxi, "/"); },
       -1, "LoadProfileSettingFromPath Fail!. cannot open /"},
      {"OcLoadProfileSettingFromPath(/dev/zero)",
       [](Subject& s) { return OcLoadProfileSettingFromPath(s.paxi, "/dev/zero"); }, -1,
       "LoadProfileSettingFromPath Fail!. cannot open /dev/zero"},
      {"OcDownloadBootdata(empty)", [](Subject& s) { return OcDownloadBootdata(s.paxi, ""); }, -1, nullptr},
      {"OcDownloadBootdata(/dev/zero)", [](Subject& s) { return OcDownloadBootdata(s.paxs, "/dev/zero"); }, -1,
       nullptr},
      {"OcGetBootdataHeaderFromFile(empty)",
       [](Subject&) {
         // The non-V3 reader takes a 144-byte record and the V3 readers 125; the empty path is
         // echoed after "path=".
         unsigned char record[144];
         return OcGetBootdataHeaderFromFile(record, "");
       },
       -1, "Open Bootdata File Fail! binfile path="},
      {"OcGetBootdataHeaderV3FromFile(folder)",
       [](Subject&) {
         // A folder opens as no bootdata file.
         unsigned char record[125];
         return OcGetBootdataHeaderV3FromFile(record, "/");
       },
       -1, "Open Bootdata File Fail! binfile path=/"},
      {"OcGetPAXSBootdataHeaderV3FromFile(/dev/zero)",
       [](Subject&) {
         // /dev/zero is named in the failure text as well.
         unsigned char record[125];
         return OcGetPAXSBootdataHeaderV3FromFile(record, "/dev/zero");
       },
       -1, "Open Bootdata File Fail! binfile path=/dev/zero"},
      {"OcStartFWDownload(folder)", [](Subject&) { return OcStartFWDownload(OZ_FW_TARGET_SPI, "/"); }, -1, nullptr},
      {"OcStartFWDownload(/dev/zero)", [](Subject&) { return OcStartFWDownload(OZ_FW_TARGET_RAM, "/dev/zero"); }, -1,
       nullptr},

      // Documents no profile can be.
      {"OcLoadProfileSetting(empty)", [](Subject& s) { return OcLoadProfileSetting(s.paxi, ""); }, -1,
       "LoadProfileSettingFromPath Fail!."},
      {"OcLoadProfileSetting(nested 100000 deep)",
       [](Subject& s) { return OcLoadProfileSetting(s.paxi, Nested(100000).c_str()); }, -1,
       "LoadProfileSettingFromPath Fail!."},
      {"OcSetOSPProfileConfig(nested 100000 deep)",
       [](Subject& s) { return OcSetOSPProfileConfig(s.paxi, Nested(100000).c_str()); }, -1,
       "Save ProfileSetting Fail!."},
      {"OcSetOSPProfile(checksum wrong)",
       [](Subject& s) {
         // A zeroed profile with one byte changed must fail its checksum test, with the mismatch
         // values shown in the expected text.
         OzOSPProfile profile{};
         profile.bytes[0] = 1;
         return OcSetOSPProfile(s.paxi, &profile);
       },
       -1, "profile checksum mismatch, [0x0001] <-> [0x0000]"},

      // The plain UVC camera has no extension unit: its commands fail, and say so.
      {"OcGetUSBFirmwareVersion(uvc)",
       [](Subject& s) {
         // The plain UVC camera refuses with the same text as a camera that is not open.
         char version[16];
         return OcGetUSBFirmwareVersion(s.uvc, version);
       },
       -1, "Get USB Version Fail!"},
      // Operations the camera's family does not have are refused without a transfer.
      {"OcGetSensorReg(paxs)",
       [](Subject& s) {
         // A PAXS handle asking for a sensor register returns -1 without a log line.
         unsigned short value = 0;
         return OcGetSensorReg(s.paxs, 0x10, 0x3000, &value);
       },
       -1, nullptr},
      {"OcGetPAXSFirmwareVersion(paxi)",
       [](Subject& s) {
         // The PAXS firmware query on a PAXI handle returns -1 quietly.
         char version[16];
         return OcGetPAXSFirmwareVersion(s.paxi, version);
       },
       -1, nullptr},
      {"OcCheckHeaderVer(uvc)", [](Subject& s) { return OcCheckHeaderVer(s.uvc); }, -1, "Check Header Version Fail!"},

      // A level outside 0..5 switches the legacy log off: the refusal after it is not written.
      {"OcSetLogLevel(INT_MIN)",
       [](Subject&) {
         // With logging off, the refusal still returns -1 but the legacy capture must stay empty.
         OcSetLogLevel(INT_MIN);
         const int result = OcOpen(nullptr, 0);
         // Restored before returning so that later rows, and TearDown's own level change, start
         // from the error level.
         OcSetLogLevel(kErrorLevel);
         return result;
       },
       -1, nullptr},
  };
  // Appended after the handle rows, so the handle rows run first.
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

class LegacyBadInputs : public LegacyTest {
 protected:
  void SetUp() override {
    // The base fixture runs first; the handles below are created after it.
    LegacyTest::SetUp();
    // Rows check error lines only.
    OcSetLogLevel(kErrorLevel);
    // `fresh` is only created, so it has no selected device.
    subject_.fresh = OcCreateOrvixCamDevice();
    subject_.closed = OcCreateOrvixCamDevice();
    // `closed` is opened on PAXI and closed at once; the rows then test a handle that once held a
    // device.
    ASSERT_EQ(OcOpen(subject_.closed, kPaxi), 0);
    ASSERT_EQ(OcClose(subject_.closed), 0);
    subject_.uvc = OcCreateOrvixCamDevice();
    ASSERT_EQ(OcOpen(subject_.uvc, kUvc), 0);
    subject_.paxs = OcCreateOrvixCamDevice();
    ASSERT_EQ(OcOpen(subject_.paxs, kPaxs), 0);
    // PAXI comes from the fixture's Open helper, not from the create/open pair used for the other
    // handles.
    subject_.paxi = Open(kPaxi);
    std::vector<OzFormat> formats;
    // The format list must succeed and be non-empty, since the rows copy its first entry.
    ASSERT_EQ(OcGetCaptureFormatList(subject_.paxi, &formats), 0);
    ASSERT_FALSE(formats.empty());
    subject_.format = formats.front();
    ASSERT_EQ(OcSetCaptureFormat(subject_.paxi, &subject_.format), 0);
    // Casting before the multiply keeps width x height x 2 in size_t; for example, 1920 x 1080
    // gives 4147200 bytes.
    subject_.frame.resize(static_cast<size_t>(subject_.format.width) * subject_.format.height * 2);
    int size = 0;
    // One good capture proves the buffer size before any row depends on it.
    ASSERT_EQ(Capture(subject_.paxi, subject_.frame.data(), &size), 0);
    ASSERT_EQ(size, static_cast<int>(subject_.frame.size()));
  }
  void TearDown() override {
    // Releases the four handles this fixture created with OcCreateOrvixCamDevice.
    for (OrvixCam* cam : {subject_.fresh, subject_.closed, subject_.uvc, subject_.paxs}) OcReleaseOrvixCamDevice(cam);
    // Sets the level to 0 before the base TearDown runs.
    OcSetLogLevel(0);
    LegacyTest::TearDown();
  }

  Subject subject_;
};

TEST_F(LegacyBadInputs, EachCallGivesItsDocumentedAnswer) {
  // All rows share one Subject and run in table order, so any state a row leaves on a handle is
  // what the next row sees.
  for (const BadInput& row : Rows()) {
    SCOPED_TRACE(row.call);
    // Fresh captures for each row, so only this row's log lines are checked.
    const LegacyLogCapture legacy(64);
    LogCapture current;
    EXPECT_EQ(row.run(subject_), row.result);
    const std::vector<std::string> lines = legacy.Lines();
    // A message may come from either logger, so the row passes if either capture mentions it.
    if (row.message) {
      EXPECT_TRUE(LegacyLogCapture::Mentions(lines, row.message) || current.Contains(row.message))
          << "expected: " << row.message;
    } else {
      // lines.front() is evaluated only when the expectation fails, which means the list is not
      // empty then.
      EXPECT_TRUE(lines.empty()) << "unexpected: " << lines.front();
    }
  }
}

}  // namespace
