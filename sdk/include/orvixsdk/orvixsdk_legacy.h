/* The older OrvixSDK interface, kept for existing applications: the camera class OrvixCam and the
 * flat "Oc" functions with C linkage, which take the OrvixCam pointer as an opaque handle.
 *
 * Functions return 0 on success and -1 on failure unless said otherwise; failures are written to
 * the legacy log "OzLog". Functions that fill a caller's buffer do not receive its size: the
 * caller provides at least 16 bytes for firmware-version texts and the 16-byte sensor UID, 33 for
 * the unique sensor ID text, 9 for the SDK version, 144 and 125 bytes for the header records, the
 * text's length plus one wide character for names and hardware IDs, and width x height x 2 bytes
 * for frames.
 *
 * Every path of a narrow string (const char*) is UTF-8, on Windows too.
 * Wide strings are wchar_t: 16-bit UTF-16 on Windows, 32-bit UTF-32 on Linux. The hardware ID
 * keeps the form vid_XXXX&pid_YYYY on every platform.
 *
 * A call holds the camera it works on until it returns: OcClose or OcOpen on another thread never
 * frees it under the call, and a call that loses such a race answers -1. */
#ifndef ORVIXSDK_LEGACY_H
#define ORVIXSDK_LEGACY_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#if defined(_WIN32)
#  if defined(ORVIXSDK_BUILDING)
#    define ORVIXSDK_LEGACY_API __declspec(dllexport)
#  else
#    define ORVIXSDK_LEGACY_API __declspec(dllimport)
#  endif
#else
#  define ORVIXSDK_LEGACY_API __attribute__((visibility("default")))
#endif

/* A capture format; the same fields, widths and order as OxFormat. format: 1 YUY2, 2 UYVY,
 * 3 NV12, 4 MJPG, anything else none. */
typedef struct OzFormat {
  uint8_t mediatypeIdx;
  uint16_t width;
  uint16_t height;
  uint16_t framerate;
  int32_t format;
} OzFormat;

/* Standard UVC controls: 0..9 processing amplifier, 10..16 camera control (number - 10). */
typedef enum CAPTURE_PROPETIES {
  OZ_PROP_BRIGHTNESS = 0,
  OZ_PROP_CONTRAST = 1,
  OZ_PROP_HUE = 2,
  OZ_PROP_SATURATION = 3,
  OZ_PROP_SHARPNESS = 4,
  OZ_PROP_GAMMA = 5,
  OZ_PROP_COLOR_ENABLE = 6,
  OZ_PROP_WHITE_BALANCE = 7,
  OZ_PROP_BACKLIGHT_COMPENSATION = 8,
  OZ_PROP_GAIN = 9,
  OZ_PROP_PAN = 10,
  OZ_PROP_TILT = 11,
  OZ_PROP_ROLL = 12,
  OZ_PROP_ZOOM = 13,
  OZ_PROP_EXPOSURE = 14,
  OZ_PROP_IRIS = 15,
  OZ_PROP_FOCUS = 16
} CAPTURE_PROPETIES;

#if defined(_WIN32)
#  include <windows.h>
#  include <usbspec.h> /* USB_DEVICE_SPEED */
#else
/* The USB connection speed, numbered as Windows numbers it. */
typedef enum _USB_DEVICE_SPEED { UsbLowSpeed = 0, UsbFullSpeed, UsbHighSpeed, UsbSuperSpeed } USB_DEVICE_SPEED;
#endif

/* The on-camera profile record: capture format and ISP register values the camera applies by
 * itself. Byte 0 the flag, 3..4 width, 5..6 height, 7 format (0x50 YUV 4:2:2, 1 MJPG), 11 frame
 * rate, 22 exposure mode, 23..26 exposure time, 27 gain, 28..29 backlight (s7.8), 30 white balance
 * mode, 31..32 temperature, 33..44 brightness, contrast, saturation, gamma, denoise, sharpness
 * (s3.12), 45 flip, 46 effect, 49..54 zoom, pan, tilt (s7.8), 57..58 flicker mode, 59 JPEG quality;
 * 78..79 the sum of bytes 0..77. Multi-byte values are little-endian. */
typedef struct OzOSPProfile {
  uint8_t bytes[80];
} OzOSPProfile;

/* Firmware download targets of OcStartFWDownload. */
enum { OZ_FW_TARGET_RAM = 1, OZ_FW_TARGET_I2C = 2, OZ_FW_TARGET_SPI = 3 };

#ifdef __cplusplus
#  include <memory>
#  include <string>
#  include <vector>

class CamCtrl;
struct OrvixCamState;

/* One device of GetVideoDeviceListWithLocation. */
struct DeviceListData {
  std::wstring name;
  std::wstring path;
  std::string serial;  // the USB serial number; empty when none was found
};

class ORVIXSDK_LEGACY_API OrvixCam {
 public:
  OrvixCam();
  explicit OrvixCam(unsigned char index);
  ~OrvixCam();
  OrvixCam(const OrvixCam&) = delete;
  OrvixCam& operator=(const OrvixCam&) = delete;

  int Open(int index);
  int Close();
  int GetVideoDeviceList(std::vector<std::wstring>& names);
  int GetVideoDeviceListWithLocation(std::vector<DeviceListData>& devices);
  int GetOrvixCamDeviceName(wchar_t* name);
  int GetDeviceHardwareID(wchar_t* id);
  int GetDeviceSpeed(_USB_DEVICE_SPEED& speed);

  int GetCaptureFormatList(std::vector<OzFormat>& formats);
  int SetCaptureFormat(OzFormat format);
  // Copies the frame's own length, at most width x height x 2 bytes of the current format, and
  // reports it in *size. -1 no frame, -2 streaming could not start, -3 device gone.
  int GetRawImageCapture(unsigned char* buffer, int* size, unsigned short timeoutMs);

  int GetPropertyValue(CAPTURE_PROPETIES property, long& value, int& flag);
  int GetPropertyRange(CAPTURE_PROPETIES property, long& min, long& max, long& step, long& def, long& flags);
  int SetPropertyValue(CAPTURE_PROPETIES property, long value, int flag);

  int GetUSBFirmwareVersion(char* text);  // at least 16 bytes
  int GetUSBFirmwareVersion(unsigned char* bytes);  // 4 bytes
  int GetSensorUID(unsigned char* id);  // 16 bytes
  int GotoProgramMode();
  int ResetUVC();
  int GotoSaveOSPProfile(unsigned char flag);
  int ReadTimeStamp(unsigned int& frameCount, unsigned int& timestamp);
  int RecoverDefaultSetting();

  int LoadProfileSetting(const char* json);
  int LoadProfileSettingFromPath(const char* path);
  int SetProfileStreamingConfig();
  int SetProfileControlConfig();

  // The control object Open chose, alive while the caller holds it, whatever a Close or Open on
  // another thread does meanwhile; null before the first Open.
  std::shared_ptr<CamCtrl> Control() const;

 private:
  // First member: C code reaches the control object through the handle. Owned with the camera in
  // the state; a call holds both through Control() for its duration.
  CamCtrl* control_ = nullptr;
  std::unique_ptr<OrvixCamState> state_;
};

#  define OZ_WSTRING_LIST std::vector<std::wstring>
#  define OZ_DEVICE_LIST std::vector<DeviceListData>
#  define OZ_FORMAT_LIST std::vector<OzFormat>
#  define OZ_STRING std::string
extern "C" {
#else
typedef struct OrvixCam OrvixCam;
/* From C the vectors are opaque: only C++ callers can fill and read them. */
#  define OZ_WSTRING_LIST void
#  define OZ_DEVICE_LIST void
#  define OZ_FORMAT_LIST void
#  define OZ_STRING void
#endif

/* Without a camera. */
ORVIXSDK_LEGACY_API OrvixCam* OcCreateOrvixCamDevice(void);
ORVIXSDK_LEGACY_API int OcReleaseOrvixCamDevice(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcGetBootdataHeaderFromFile(void* header144, const char* path);
ORVIXSDK_LEGACY_API int OcGetBootdataHeaderV3FromFile(void* header125, const char* path);
ORVIXSDK_LEGACY_API int OcGetPAXSBootdataHeaderV3FromFile(void* header125, const char* path);
ORVIXSDK_LEGACY_API int OcGetOrvixSDKVersion(char* version9);
/* 0 trace .. 5 critical; any other level switches the legacy log off. */
ORVIXSDK_LEGACY_API void OcSetLogLevel(int level);
ORVIXSDK_LEGACY_API int OcStartFWDownload(int target, const char* path);

/* The camera. */
ORVIXSDK_LEGACY_API int OcOpen(OrvixCam* cam, int index);
ORVIXSDK_LEGACY_API int OcClose(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcGetVideoDeviceList(OrvixCam* cam, OZ_WSTRING_LIST* names);
ORVIXSDK_LEGACY_API int OcGetVideoDeviceListWithLocation(OrvixCam* cam, OZ_DEVICE_LIST* devices);
ORVIXSDK_LEGACY_API int OcGetOrvixCamDeviceName(OrvixCam* cam, wchar_t* name);
ORVIXSDK_LEGACY_API int OcGetDeviceHardwareID(OrvixCam* cam, wchar_t* id);
ORVIXSDK_LEGACY_API int OcGetDeviceSpeed(OrvixCam* cam, int* speed); /* returns the speed */
ORVIXSDK_LEGACY_API int OcGetCaptureFormatList(OrvixCam* cam, OZ_FORMAT_LIST* formats);
ORVIXSDK_LEGACY_API int OcSetCaptureFormat(OrvixCam* cam, const OzFormat* format);
ORVIXSDK_LEGACY_API int OcGetRawImageCapture(OrvixCam* cam, unsigned char* buffer, int* size, unsigned short timeoutMs);
ORVIXSDK_LEGACY_API int OcGetPropertyValue(OrvixCam* cam, int property, long* value, int* flag);
ORVIXSDK_LEGACY_API int OcGetPropertyRange(OrvixCam* cam, int property, long* min, long* max, long* step, long* def,
                                           long* flags);
ORVIXSDK_LEGACY_API int OcSetPropertyValue(OrvixCam* cam, int property, long value, int flag);

/* Extension-unit commands. */
ORVIXSDK_LEGACY_API int OcGetUSBFirmwareVersion(OrvixCam* cam, char* version16);
ORVIXSDK_LEGACY_API int OcGetSensorUID(OrvixCam* cam, unsigned char* uid16);
ORVIXSDK_LEGACY_API int OcGotoProgramMode(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcResetUVC(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcRecoverDefaultSetting(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcGotoSaveOSPProfile(OrvixCam* cam, unsigned char flag);
ORVIXSDK_LEGACY_API int OcReadTimeStamp(OrvixCam* cam, unsigned int* frameCount, unsigned int* timestamp);

/* The legacy profile document. */
ORVIXSDK_LEGACY_API int OcLoadProfileSetting(OrvixCam* cam, const char* json);
ORVIXSDK_LEGACY_API int OcLoadProfileSettingFromPath(OrvixCam* cam, const char* path);
ORVIXSDK_LEGACY_API int OcSetProfileStreamingConfig(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcSetProfileControlConfig(OrvixCam* cam);

/* Through the control object (after OcOpen). */
ORVIXSDK_LEGACY_API int OcGetPAXSFirmwareVersion(OrvixCam* cam, char* version16);
ORVIXSDK_LEGACY_API int OcGetBootdataHeader(OrvixCam* cam, void* header144);
ORVIXSDK_LEGACY_API int OcGetBootdataHeaderV3(OrvixCam* cam, void* header125);
ORVIXSDK_LEGACY_API int OcCheckHeaderVer(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcGetUniqueSensorID(OrvixCam* cam, char* id33);
ORVIXSDK_LEGACY_API int OcClearISPBootdata(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcDumpBootdata(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcDownloadBootdata(OrvixCam* cam, const char* path);
ORVIXSDK_LEGACY_API int OcCheckOSPProfile(OrvixCam* cam);
ORVIXSDK_LEGACY_API int OcGetOSPProfile(OrvixCam* cam, OzOSPProfile* profile);
ORVIXSDK_LEGACY_API int OcSetOSPProfile(OrvixCam* cam, const OzOSPProfile* profile);
/* The on-camera profile as a legacy profile document under the root "OTPProfile" (C++ callers). */
ORVIXSDK_LEGACY_API int OcGetOSPProfileConfig(OrvixCam* cam, OZ_STRING* config);
/* Writes the format and the "ISPProfiles" of such a document into the on-camera profile. */
ORVIXSDK_LEGACY_API int OcSetOSPProfileConfig(OrvixCam* cam, const char* config);
ORVIXSDK_LEGACY_API int OcUVC_AP1302_I2C_Read(OrvixCam* cam, unsigned short reg, unsigned short* value);
ORVIXSDK_LEGACY_API int OcUVC_AP1302_I2C_Write(OrvixCam* cam, unsigned short reg, unsigned short value);
ORVIXSDK_LEGACY_API int OcGenI2CRead(OrvixCam* cam, unsigned char device, unsigned char regWidth, unsigned int reg,
                                     unsigned short length, unsigned char* data);
ORVIXSDK_LEGACY_API int OcGenI2CWrite(OrvixCam* cam, unsigned char device, unsigned char regWidth, unsigned int reg,
                                      unsigned short length, const unsigned char* data);
ORVIXSDK_LEGACY_API int OcGetSensorReg(OrvixCam* cam, unsigned short sensorId, unsigned short reg,
                                       unsigned short* value);
ORVIXSDK_LEGACY_API int OcSetSensorReg(OrvixCam* cam, unsigned short sensorId, unsigned short reg,
                                       unsigned short value);
ORVIXSDK_LEGACY_API int OcSetSensorTestPattern(OrvixCam* cam, unsigned short sensorId, unsigned short pattern);

/* Image controls through the control object: Get fills one value, Set takes one. */
#define OZ_DECLARE_CONTROL(name, type)                                      \
  ORVIXSDK_LEGACY_API int OcGet##name(OrvixCam* cam, type* value);          \
  ORVIXSDK_LEGACY_API int OcSet##name(OrvixCam* cam, type value);
OZ_DECLARE_CONTROL(ThroughPut, unsigned short)
OZ_DECLARE_CONTROL(MaxFPS, unsigned char)
OZ_DECLARE_CONTROL(AutoExposureMode, int)
OZ_DECLARE_CONTROL(ExposureTime, unsigned int) /* microseconds */
OZ_DECLARE_CONTROL(ExposureGain, unsigned char)
OZ_DECLARE_CONTROL(ExposureMinimum, int)
OZ_DECLARE_CONTROL(ExposureMaximum, int)
OZ_DECLARE_CONTROL(BacklightCompensation, double)
OZ_DECLARE_CONTROL(AutoWhiteBalanceMode, int)
OZ_DECLARE_CONTROL(Temperature, unsigned short) /* kelvin */
OZ_DECLARE_CONTROL(Brightness, double)
OZ_DECLARE_CONTROL(Gamma, double)
OZ_DECLARE_CONTROL(Saturation, double)
OZ_DECLARE_CONTROL(Contrast, double)
OZ_DECLARE_CONTROL(Sharpening, double)
OZ_DECLARE_CONTROL(Denoise, double)
OZ_DECLARE_CONTROL(FlipMode, int)
OZ_DECLARE_CONTROL(EffectMode, int)
OZ_DECLARE_CONTROL(DigitalZoomType, int)
OZ_DECLARE_CONTROL(DigitalZoomTarget, double)
OZ_DECLARE_CONTROL(DigitalZoom_CT_X, double)
OZ_DECLARE_CONTROL(DigitalZoom_CT_Y, double)
OZ_DECLARE_CONTROL(FlickMode, int)
OZ_DECLARE_CONTROL(JpegQual, unsigned char)
OZ_DECLARE_CONTROL(ISPTestPattern, unsigned int)
#undef OZ_DECLARE_CONTROL
ORVIXSDK_LEGACY_API int OcGetCurrentExposureTime(OrvixCam* cam, unsigned int* value);
ORVIXSDK_LEGACY_API int OcGetCurrentExposureGain(OrvixCam* cam, unsigned char* value);

#ifdef __cplusplus
}
#endif

#undef OZ_WSTRING_LIST
#undef OZ_DEVICE_LIST
#undef OZ_FORMAT_LIST
#undef OZ_STRING

#endif /* ORVIXSDK_LEGACY_H */
