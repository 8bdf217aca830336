// A call of every legacy function that takes a camera, for the tables that sweep them all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orvixsdk/orvixsdk_legacy.h"

// A call of every function that takes a camera, with arguments that are fine in themselves.
struct CameraCall {
  // The function's name as text, the only way a table entry identifies itself, since run is an
  // anonymous lambda.
  const char* name;
  // Calls one legacy function on the given camera with fixed arguments and returns its int result
  // unchanged. No lambda captures anything: outputs go either to locals that are discarded on
  // return or to the static thread_local buffers, which need no capture because they have static
  // storage.
  std::function<int(OrvixCam*)> run;
  // The entries up to OcSetProfileControlConfig set this false. Every entry from
  // OcGetPAXSFirmwareVersion onward sets it true, including all the pairs the macro generates.
  bool control;  // reaches the control object that Open creates
};

// Builds the table once, on the first call, and returns the same vector to every later caller. C++
// initialises function-local statics once even when several threads make the first call together.
inline const std::vector<CameraCall>& CameraCalls() {
  // Per thread, so that the calls may run on several at once.
  static thread_local unsigned char bytes[256];
  // Each thread that runs a lambda writes into its own copy of bytes and text, so parallel sweeps
  // never share an output buffer. Both hold 256 elements, which bounds what any call here may
  // write.
  static thread_local wchar_t text[256];
  // The vector itself is shared by all threads and never changes after it is built. Only the
  // buffers it writes to are per thread.
  static const std::vector<CameraCall> calls = {
      {"OcOpen", [](OrvixCam* c) { return OcOpen(c, 0); }, false},
      {"OcClose", [](OrvixCam* c) { return OcClose(c); }, false},
      {"OcGetVideoDeviceList",
       [](OrvixCam* c) {
         // A fresh empty vector on every run, so a call never sees names left over from an earlier
         // one.
         std::vector<std::wstring> names;
         return OcGetVideoDeviceList(c, &names);
       },
       false},
      {"OcGetVideoDeviceListWithLocation",
       [](OrvixCam* c) {
         std::vector<DeviceListData> devices;
         return OcGetVideoDeviceListWithLocation(c, &devices);
       },
       false},
      {"OcGetOrvixCamDeviceName", [](OrvixCam* c) { return OcGetOrvixCamDeviceName(c, text); }, false},
      {"OcGetDeviceHardwareID", [](OrvixCam* c) { return OcGetDeviceHardwareID(c, text); }, false},
      {"OcGetDeviceSpeed",
       [](OrvixCam* c) {
         int speed = 0;
         return OcGetDeviceSpeed(c, &speed);
       },
       false},
      {"OcGetCaptureFormatList",
       [](OrvixCam* c) {
         std::vector<OzFormat> formats;
         return OcGetCaptureFormatList(c, &formats);
       },
       false},
      {"OcSetCaptureFormat",
       [](OrvixCam* c) {
         // The five values fill OzFormat's members in their declaration order.
         const OzFormat format{0, 640, 480, 30, 1};
         return OcSetCaptureFormat(c, &format);
       },
       false},
      {"OcGetRawImageCapture",
       [](OrvixCam* c) {
         // 1920 × 1080 × 2 is 4,147,200 bytes. Writing size_t{1920} makes the product size_t
         // arithmetic from its first factor.
         std::vector<unsigned char> frame(size_t{1920} * 1080 * 2);  // the largest format's
         // Starts at zero, so any nonzero value after the call was written by the function.
         int size = 0;
         return OcGetRawImageCapture(c, frame.data(), &size, 10);
       },
       false},
      {"OcGetPropertyValue",
       [](OrvixCam* c) {
         long value = 0;
         int flag = 0;
         // Brightness is the one property used for the get, range and set calls.
         return OcGetPropertyValue(c, OZ_PROP_BRIGHTNESS, &value, &flag);
       },
       false},
      {"OcGetPropertyRange",
       [](OrvixCam* c) {
         // All five outputs start at zero, so the call gets valid pointers for each.
         long min = 0, max = 0, step = 0, def = 0, flags = 0;
         return OcGetPropertyRange(c, OZ_PROP_BRIGHTNESS, &min, &max, &step, &def, &flags);
       },
       false},
      {"OcSetPropertyValue", [](OrvixCam* c) { return OcSetPropertyValue(c, OZ_PROP_BRIGHTNESS, 0, 0); }, false},
      {"OcGetUSBFirmwareVersion", [](OrvixCam* c) { return OcGetUSBFirmwareVersion(c, reinterpret_cast<char*>(bytes)); },
       false},
      {"OcGetSensorUID", [](OrvixCam* c) { return OcGetSensorUID(c, bytes); }, false},
      {"OcGotoProgramMode", [](OrvixCam* c) { return OcGotoProgramMode(c); }, false},
      {"OcResetUVC", [](OrvixCam* c) { return OcResetUVC(c); }, false},
      {"OcRecoverDefaultSetting", [](OrvixCam* c) { return OcRecoverDefaultSetting(c); }, false},
      {"OcGotoSaveOSPProfile", [](OrvixCam* c) { return OcGotoSaveOSPProfile(c, 1); }, false},
      {"OcReadTimeStamp",
       [](OrvixCam* c) {
         unsigned frames = 0, stamp = 0;
         // Both outputs are locals and are dropped after the call.
         return OcReadTimeStamp(c, &frames, &stamp);
       },
       false},
      {"OcLoadProfileSetting", [](OrvixCam* c) { return OcLoadProfileSetting(c, "{}"); }, false},
      {"OcLoadProfileSettingFromPath", [](OrvixCam* c) { return OcLoadProfileSettingFromPath(c, "profile.json"); },
       false},
      {"OcSetProfileStreamingConfig", [](OrvixCam* c) { return OcSetProfileStreamingConfig(c); }, false},
      {"OcSetProfileControlConfig", [](OrvixCam* c) { return OcSetProfileControlConfig(c); }, false},

      {"OcGetPAXSFirmwareVersion", [](OrvixCam* c) { return OcGetPAXSFirmwareVersion(c, reinterpret_cast<char*>(bytes)); },
       true},
      {"OcGetBootdataHeader", [](OrvixCam* c) { return OcGetBootdataHeader(c, bytes); }, true},
      {"OcGetBootdataHeaderV3", [](OrvixCam* c) { return OcGetBootdataHeaderV3(c, bytes); }, true},
      {"OcCheckHeaderVer", [](OrvixCam* c) { return OcCheckHeaderVer(c); }, true},
      {"OcGetUniqueSensorID", [](OrvixCam* c) { return OcGetUniqueSensorID(c, reinterpret_cast<char*>(bytes)); }, true},
      {"OcClearISPBootdata", [](OrvixCam* c) { return OcClearISPBootdata(c); }, true},
      {"OcDumpBootdata", [](OrvixCam* c) { return OcDumpBootdata(c); }, true},
      {"OcDownloadBootdata", [](OrvixCam* c) { return OcDownloadBootdata(c, "bootdata.bin"); }, true},
      {"OcCheckOSPProfile", [](OrvixCam* c) { return OcCheckOSPProfile(c); }, true},
      {"OcGetOSPProfile",
       [](OrvixCam* c) {
         OzOSPProfile profile{};
         // Empty braces value-initialise the profile, so every member starts zeroed.
         return OcGetOSPProfile(c, &profile);
       },
       true},
      {"OcSetOSPProfile",
       [](OrvixCam* c) {
         const OzOSPProfile profile{};
         // The set call receives the same all-zero profile that the get entry starts from.
         return OcSetOSPProfile(c, &profile);
       },
       true},
      {"OcGetOSPProfileConfig",
       [](OrvixCam* c) {
         std::string config;
         // The config text is written into a local string that is discarded.
         return OcGetOSPProfileConfig(c, &config);
       },
       true},
      {"OcSetOSPProfileConfig", [](OrvixCam* c) { return OcSetOSPProfileConfig(c, "{}"); }, true},
      {"OcUVC_AP1302_I2C_Read",
       [](OrvixCam* c) {
         unsigned short value = 0;
         // The value is read from address 0.
         return OcUVC_AP1302_I2C_Read(c, 0, &value);
       },
       true},
      {"OcUVC_AP1302_I2C_Write", [](OrvixCam* c) { return OcUVC_AP1302_I2C_Write(c, 0x7000, 0); }, true},
      {"OcGenI2CRead", [](OrvixCam* c) { return OcGenI2CRead(c, 0x54, 2, 0, 4, bytes); }, true},
      {"OcGenI2CWrite", [](OrvixCam* c) { return OcGenI2CWrite(c, 0x54, 2, 0, 4, bytes); }, true},
      {"OcGetSensorReg",
       [](OrvixCam* c) {
         unsigned short value = 0;
         // The register read uses device 0x10, the same value the set and test-pattern entries
         // below pass.
         return OcGetSensorReg(c, 0x10, 0x3000, &value);
       },
       true},
      {"OcSetSensorReg", [](OrvixCam* c) { return OcSetSensorReg(c, 0x10, 0x3070, 0); }, true},
      {"OcSetSensorTestPattern", [](OrvixCam* c) { return OcSetSensorTestPattern(c, 0x10, 0); }, true},
      {"OcGetCurrentExposureTime",
       [](OrvixCam* c) {
         unsigned value = 0;
         // Each output type here must match the pointer type the function takes: unsigned for the
         // exposure time, unsigned char for the gain below.
         return OcGetCurrentExposureTime(c, &value);
       },
       true},
      {"OcGetCurrentExposureGain",
       [](OrvixCam* c) {
         unsigned char value = 0;
         return OcGetCurrentExposureGain(c, &value);
       },
       true},
#define OZ_CONTROL_CALLS(name, type, good)                                                     \
  {"OcGet" #name,                                                                              \
   [](OrvixCam* c) {                                                                           \
     type value{};                                                                             \
     return OcGet##name(c, &value);                                                            \
   },                                                                                          \
   true},                                                                                      \
      {"OcSet" #name, [](OrvixCam* c) { return OcSet##name(c, static_cast<type>(good)); }, true},
      OZ_CONTROL_CALLS(ThroughPut, unsigned short, 100)
      OZ_CONTROL_CALLS(MaxFPS, unsigned char, 30)
      OZ_CONTROL_CALLS(AutoExposureMode, int, 12)
      OZ_CONTROL_CALLS(ExposureTime, unsigned int, 33333)
      OZ_CONTROL_CALLS(ExposureGain, unsigned char, 1)
      OZ_CONTROL_CALLS(ExposureMinimum, int, 100)
      OZ_CONTROL_CALLS(ExposureMaximum, int, 33333)
      OZ_CONTROL_CALLS(BacklightCompensation, double, 1.0)
      OZ_CONTROL_CALLS(AutoWhiteBalanceMode, int, 15)
      OZ_CONTROL_CALLS(Temperature, unsigned short, 5000)
      OZ_CONTROL_CALLS(Brightness, double, 0.0)
      OZ_CONTROL_CALLS(Gamma, double, 2.2)
      OZ_CONTROL_CALLS(Saturation, double, 1.0)
      OZ_CONTROL_CALLS(Contrast, double, 0.0)
      OZ_CONTROL_CALLS(Sharpening, double, 0.0)
      OZ_CONTROL_CALLS(Denoise, double, 0.0)
      OZ_CONTROL_CALLS(FlipMode, int, 0)
      OZ_CONTROL_CALLS(EffectMode, int, 0)
      OZ_CONTROL_CALLS(DigitalZoomType, int, 0x8000)
      OZ_CONTROL_CALLS(DigitalZoomTarget, double, 1.0)
      OZ_CONTROL_CALLS(DigitalZoom_CT_X, double, 0.5)
      OZ_CONTROL_CALLS(DigitalZoom_CT_Y, double, 0.5)
      OZ_CONTROL_CALLS(FlickMode, int, 0)
      OZ_CONTROL_CALLS(JpegQual, unsigned char, 100)
      OZ_CONTROL_CALLS(ISPTestPattern, unsigned int, 0)
#undef OZ_CONTROL_CALLS
  };
  // Each OZ_CONTROL_CALLS row adds two entries. The Get entry reads into a value-initialised local
  // of the given type; the Set entry passes the given value cast to that type. For example,
  // ExposureTime yields OcGetExposureTime into an unsigned int and OcSetExposureTime with 33333.
  // The 25 rows add 50 entries, and #undef keeps the macro from leaking into files that include
  // this header.
  return calls;
}
