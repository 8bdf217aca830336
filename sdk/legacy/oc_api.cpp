// The C functions of the legacy API: thin forwards to OrvixCam and its control object.
#include "orvixsdk/orvixsdk_legacy.h"

#include "common/legacy_logger.h"
#include "legacy/cam_ctrl.h"
#include "legacy/legacy_guard.h"

namespace {

// The control object of an opened camera, held for the call, or null after logging why there is none.
std::shared_ptr<CamCtrl> ControlOf(OrvixCam* cam, const char* caller) {
  // A null handle and an unopened camera log different messages. The returned shared pointer keeps
  // the control object alive for the rest of the call.
  if (!cam) {
    orvix::logging::LegacyError("[%s][%d] Invalid OrvixCam handle", caller, __LINE__);
    return nullptr;
  }
  auto control = cam->Control();
  if (!control) orvix::logging::LegacyError("[%s][%d] Camera is not opened", caller, __LINE__);
  return control;
}

// This is used where only the camera itself is needed. It succeeds whether or not the camera has
// been opened.
bool Valid(OrvixCam* cam, const char* caller) {
  if (!cam) orvix::logging::LegacyError("[%s][%d] Invalid OrvixCam handle", caller, __LINE__);
  return cam != nullptr;
}

}  // namespace

// `call` runs on the camera `cam` when the handle is valid (and `pointer` is not null), inside
// the exception guard.
#define OC_CAMERA(call)                                                                 \
  return ::orvix::legacy::Guard(__func__, -1, [&, function = __func__]() -> int {     \
    if (!Valid(cam, function)) return -1;                                             \
    return cam->call;                                                                 \
  })
// The lambda captures the entry point's __func__ as `function`, because inside the lambda __func__
// would name the lambda's call operator. An exception escaping `call` is logged by the guard and
// turned into -1. The same holds for OC_CAMERA.
#define OC_CONTROL(call)                                                                \
  return ::orvix::legacy::Guard(__func__, -1, [&, function = __func__]() -> int {     \
    const auto control = ControlOf(cam, function);                                    \
    if (!control) return -1;                                                          \
    return control->call;                                                             \
  })
// This check runs before the handle check and outside the exception guard. The message prints the
// tested expression as written, for example "value && flag is NULL".
#define OC_REQUIRE(pointer)                                                                           \
  if (!(pointer)) {                                                                                   \
    orvix::logging::LegacyError("[%s][%d] %s is NULL", __func__, __LINE__, #pointer);                 \
    return -1;                                                                                        \
  }

extern "C" {

OrvixCam* OcCreateOrvixCamDevice(void) {
  // An exception from the allocation or the constructor is logged, and the caller gets a null
  // handle.
  return orvix::legacy::Guard(__func__, static_cast<OrvixCam*>(nullptr), [] { return new OrvixCam(); });
}

int OcReleaseOrvixCamDevice(OrvixCam* cam) {
  // A null handle is accepted, and the result is 0 in every case.
  delete cam;
  return 0;
}

int OcOpen(OrvixCam* cam, int index) { OC_CAMERA(Open(index)); }
int OcClose(OrvixCam* cam) { OC_CAMERA(Close()); }

int OcGetVideoDeviceList(OrvixCam* cam, std::vector<std::wstring>* names) {
  OC_REQUIRE(names);
  OC_CAMERA(GetVideoDeviceList(*names));
}

int OcGetVideoDeviceListWithLocation(OrvixCam* cam, std::vector<DeviceListData>* devices) {
  OC_REQUIRE(devices);
  OC_CAMERA(GetVideoDeviceListWithLocation(*devices));
}

int OcGetOrvixCamDeviceName(OrvixCam* cam, wchar_t* name) {
  OC_REQUIRE(name);
  OC_CAMERA(GetOrvixCamDeviceName(name));
}

int OcGetDeviceHardwareID(OrvixCam* cam, wchar_t* id) {
  OC_REQUIRE(id);
  OC_CAMERA(GetDeviceHardwareID(id));
}

int OcGetDeviceSpeed(OrvixCam* cam, int* speed) {
  // The handle is checked before the guard is entered. GetDeviceSpeed's own result is discarded:
  // the returned number is the speed value itself, UsbLowSpeed if the call leaves it unchanged,
  // and `speed` is optional.
  if (!Valid(cam, __func__)) return -1;
  return orvix::legacy::Guard(__func__, -1, [&] {
    _USB_DEVICE_SPEED value = UsbLowSpeed;
    cam->GetDeviceSpeed(value);
    if (speed) *speed = value;
    return static_cast<int>(value);
  });
}

int OcGetCaptureFormatList(OrvixCam* cam, std::vector<OzFormat>* formats) {
  OC_REQUIRE(formats);
  OC_CAMERA(GetCaptureFormatList(*formats));
}

int OcSetCaptureFormat(OrvixCam* cam, const OzFormat* format) {
  OC_REQUIRE(format);
  OC_CAMERA(SetCaptureFormat(*format));
}

int OcGetRawImageCapture(OrvixCam* cam, unsigned char* buffer, int* size, unsigned short timeoutMs) {
  OC_CAMERA(GetRawImageCapture(buffer, size, timeoutMs));
}

int OcGetPropertyValue(OrvixCam* cam, int property, long* value, int* flag) {
  // Both pointers are tested together, so the log names the combined expression rather than the
  // one that is null.
  OC_REQUIRE(value && flag);
  OC_CAMERA(GetPropertyValue(static_cast<CAPTURE_PROPETIES>(property), *value, *flag));
}

int OcGetPropertyRange(OrvixCam* cam, int property, long* min, long* max, long* step, long* def, long* flags) {
  OC_REQUIRE(min && max && step && def && flags);
  OC_CAMERA(GetPropertyRange(static_cast<CAPTURE_PROPETIES>(property), *min, *max, *step, *def, *flags));
}

int OcSetPropertyValue(OrvixCam* cam, int property, long value, int flag) {
  OC_CAMERA(SetPropertyValue(static_cast<CAPTURE_PROPETIES>(property), value, flag));
}

int OcGetUSBFirmwareVersion(OrvixCam* cam, char* version16) { OC_CAMERA(GetUSBFirmwareVersion(version16)); }
int OcGetSensorUID(OrvixCam* cam, unsigned char* uid16) { OC_CAMERA(GetSensorUID(uid16)); }
int OcGotoProgramMode(OrvixCam* cam) { OC_CAMERA(GotoProgramMode()); }
int OcResetUVC(OrvixCam* cam) { OC_CAMERA(ResetUVC()); }
int OcRecoverDefaultSetting(OrvixCam* cam) { OC_CAMERA(RecoverDefaultSetting()); }
int OcGotoSaveOSPProfile(OrvixCam* cam, unsigned char flag) { OC_CAMERA(GotoSaveOSPProfile(flag)); }

int OcReadTimeStamp(OrvixCam* cam, unsigned int* frameCount, unsigned int* timestamp) {
  OC_REQUIRE(frameCount && timestamp);
  OC_CAMERA(ReadTimeStamp(*frameCount, *timestamp));
}

int OcLoadProfileSetting(OrvixCam* cam, const char* json) { OC_CAMERA(LoadProfileSetting(json)); }
int OcLoadProfileSettingFromPath(OrvixCam* cam, const char* path) { OC_CAMERA(LoadProfileSettingFromPath(path)); }
int OcSetProfileStreamingConfig(OrvixCam* cam) { OC_CAMERA(SetProfileStreamingConfig()); }
int OcSetProfileControlConfig(OrvixCam* cam) { OC_CAMERA(SetProfileControlConfig()); }

// Families that do not override GetPAXSFirmwareVersion or DumpBootdata get the base class's -1.
int OcGetPAXSFirmwareVersion(OrvixCam* cam, char* version16) { OC_CONTROL(GetPAXSFirmwareVersion(version16)); }
int OcGetBootdataHeader(OrvixCam* cam, void* header144) { OC_CONTROL(GetBootdataHeader(header144)); }
int OcGetBootdataHeaderV3(OrvixCam* cam, void* header125) { OC_CONTROL(GetBootdataHeaderV3(header125)); }
int OcCheckHeaderVer(OrvixCam* cam) { OC_CONTROL(CheckHeaderVer()); }
int OcGetUniqueSensorID(OrvixCam* cam, char* id33) { OC_CONTROL(GetUniqueSensorID(id33)); }
int OcClearISPBootdata(OrvixCam* cam) { OC_CONTROL(ClearISPBootdata()); }
int OcDumpBootdata(OrvixCam* cam) { OC_CONTROL(DumpBootdata()); }
int OcDownloadBootdata(OrvixCam* cam, const char* path) { OC_CONTROL(DownloadBootdata(path)); }
int OcCheckOSPProfile(OrvixCam* cam) { OC_CONTROL(CheckOSPProfile()); }
// A null `profile` is passed on; CamCtrl::GetOSPProfile then returns -1 without logging.
int OcGetOSPProfile(OrvixCam* cam, OzOSPProfile* profile) { OC_CONTROL(GetOSPProfile(profile)); }

int OcSetOSPProfile(OrvixCam* cam, const OzOSPProfile* profile) {
  OC_REQUIRE(profile);
  // The record is passed by value, so the camera works on its own copy of the caller's bytes.
  OC_CONTROL(SetOSPProfile(*profile));
}

int OcGetOSPProfileConfig(OrvixCam* cam, std::string* config) {
  OC_REQUIRE(config);
  OC_CONTROL(GetOSPProfileConfig(*config));
}

int OcSetOSPProfileConfig(OrvixCam* cam, const char* config) {
  OC_REQUIRE(config);
  // The text is copied into a std::string here, so it must be NUL-terminated.
  OC_CONTROL(SetOSPProfileConfig(config));
}

int OcUVC_AP1302_I2C_Read(OrvixCam* cam, unsigned short reg, unsigned short* value) {
  OC_CONTROL(UVC_AP1302_I2C_Read(reg, value));
}
int OcUVC_AP1302_I2C_Write(OrvixCam* cam, unsigned short reg, unsigned short value) {
  OC_CONTROL(UVC_AP1302_I2C_Write(reg, value));
}

int OcGenI2CRead(OrvixCam* cam, unsigned char device, unsigned char regWidth, unsigned int reg, unsigned short length,
                 unsigned char* data) {
  OC_CONTROL(GenI2CRead(device, regWidth, reg, length, data));
}

int OcGenI2CWrite(OrvixCam* cam, unsigned char device, unsigned char regWidth, unsigned int reg,
                  unsigned short length, const unsigned char* data) {
  OC_CONTROL(GenI2CWrite(device, regWidth, reg, length, data));
}

// Outside the ISP family the base class returns -1 for both sensor-register calls.
int OcGetSensorReg(OrvixCam* cam, unsigned short sensorId, unsigned short reg, unsigned short* value) {
  OC_CONTROL(GetSensorReg(sensorId, reg, value));
}

int OcSetSensorReg(OrvixCam* cam, unsigned short sensorId, unsigned short reg, unsigned short value) {
  OC_CONTROL(SetSensorReg(sensorId, reg, value));
}

// The sensor's test-pattern mode register.
int OcSetSensorTestPattern(OrvixCam* cam, unsigned short sensorId, unsigned short pattern) {
  constexpr unsigned short kTestPatternModeRegister = 0x3070;
  // This goes through SetSensorReg, so it inherits that call's -1 on families without
  // sensor-register access.
  OC_CONTROL(SetSensorReg(sensorId, kTestPatternModeRegister, pattern));
}

// One line defines both C functions: the getter takes a pointer and the setter a value. For
// example, OC_CONTROL_PAIR(MaxFPS, unsigned char) yields OcGetMaxFPS(cam, unsigned char*) and
// OcSetMaxFPS(cam, unsigned char).
#define OC_CONTROL_PAIR(name, type)                                            \
  int OcGet##name(OrvixCam* cam, type* value) { OC_CONTROL(Get##name(value)); } \
  int OcSet##name(OrvixCam* cam, type value) { OC_CONTROL(Set##name(value)); }
OC_CONTROL_PAIR(ThroughPut, unsigned short)
OC_CONTROL_PAIR(MaxFPS, unsigned char)
OC_CONTROL_PAIR(AutoExposureMode, int)
OC_CONTROL_PAIR(ExposureTime, unsigned int)
OC_CONTROL_PAIR(ExposureGain, unsigned char)
OC_CONTROL_PAIR(ExposureMinimum, int)
OC_CONTROL_PAIR(ExposureMaximum, int)
OC_CONTROL_PAIR(BacklightCompensation, double)
OC_CONTROL_PAIR(AutoWhiteBalanceMode, int)
OC_CONTROL_PAIR(Temperature, unsigned short)
OC_CONTROL_PAIR(Brightness, double)
OC_CONTROL_PAIR(Gamma, double)
OC_CONTROL_PAIR(Saturation, double)
OC_CONTROL_PAIR(Contrast, double)
OC_CONTROL_PAIR(Sharpening, double)
OC_CONTROL_PAIR(Denoise, double)
OC_CONTROL_PAIR(FlipMode, int)
OC_CONTROL_PAIR(EffectMode, int)
OC_CONTROL_PAIR(DigitalZoomType, int)
OC_CONTROL_PAIR(DigitalZoomTarget, double)
OC_CONTROL_PAIR(DigitalZoom_CT_X, double)
OC_CONTROL_PAIR(DigitalZoom_CT_Y, double)
OC_CONTROL_PAIR(FlickMode, int)
OC_CONTROL_PAIR(JpegQual, unsigned char)
OC_CONTROL_PAIR(ISPTestPattern, unsigned int)
#undef OC_CONTROL_PAIR

int OcGetCurrentExposureTime(OrvixCam* cam, unsigned int* value) { OC_CONTROL(GetCurrentExposureTime(value)); }
// The current exposure values have getters only, so they are written out without the pair macro.
int OcGetCurrentExposureGain(OrvixCam* cam, unsigned char* value) { OC_CONTROL(GetCurrentExposureGain(value)); }

}  // extern "C"
