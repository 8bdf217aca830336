// OrvixSDK: discover, stream from and control FX3-bridged UVC cameras.
//
// Every int function returns 0 on success and -1 on failure unless its comment says otherwise;
// capture functions return OX_CAPTURE_RESULT. Failures are also written to the log.
//
// Every string is UTF-8: names, paths and texts the SDK returns, and every file or folder path it
// takes (on Windows too, where the SDK opens them with the system's UTF-16 functions; a path in
// the ANSI code page is not one the SDK can find unless it is plain ASCII).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#  if defined(ORVIXSDK_BUILDING)
#    define ORVIXSDK_API __declspec(dllexport)
#  else
#    define ORVIXSDK_API __declspec(dllimport)
#  endif
#else
#  define ORVIXSDK_API __attribute__((visibility("default")))
#endif

#define ORVIXSDK_VERSION "25.10.2"

enum OX_CAPTURE_RESULT : int32_t {
  OX_CAPTURE_SUCCESS = 0,
  OX_CAPTURE_NO_FRAME = -1,
  OX_CAPTURE_DEVICE_BUSY = -2,
  OX_CAPTURE_FAILED = -3,
};

enum OX_LOG_LEVEL : int32_t {
  OX_LOG_TRACE = 0,
  OX_LOG_DEBUG = 1,
  OX_LOG_INFO = 2,
  OX_LOG_WARN = 3,
  OX_LOG_ERROR = 4,
  OX_LOG_CRITICAL = 5,
  OX_LOG_OFF = 6,
};

enum OX_CAMERA_INTERFACE_TYPE : int32_t {
  USB = 0,
  MIPI_CSI2 = 1,
  ETHERNET = 2,
};

enum OX_CAMERA_PRODUCT_TYPE : int32_t {
  OX_PRODUCT_UNKNOWN = 0,
  OX_PRODUCT_GENERIC_UVC = 1,
  OX_PRODUCT_OCS = 2,
  OX_PRODUCT_OCI = 3,
};

enum OX_USB_DEVICE_SPEED : int32_t {
  OX_USB_LOW_SPEED = 0,
  OX_USB_FULL_SPEED = 1,
  OX_USB_HIGH_SPEED = 2,
  OX_USB_SUPER_SPEED = 3,
};

enum OX_UVC_IMAGE_PROPERTIES : int32_t {
  OX_UVC_BRIGHTNESS = 0,
  OX_UVC_CONTRAST = 1,
  OX_UVC_HUE = 2,
  OX_UVC_SATURATION = 3,
  OX_UVC_SHARPNESS = 4,
  OX_UVC_GAMMA = 5,
  OX_UVC_COLOR_ENABLE = 6,
  OX_UVC_WHITE_BALANCE = 7,
  OX_UVC_BACKLIGHT_COMPENSATION = 8,
  OX_UVC_GAIN = 9,
  OX_UVC_PAN = 10,
  OX_UVC_TILT = 11,
  OX_UVC_ROLL = 12,
  OX_UVC_ZOOM = 13,
  OX_UVC_EXPOSURE = 14,
  OX_UVC_IRIS = 15,
  OX_UVC_FOCUS = 16,
};

enum OX_ISP_IMAGE_PROPERTIES : int32_t {
  OX_ISP_BRIGHTNESS = 0,
  OX_ISP_CONTRAST = 1,
  OX_ISP_SATURATION = 2,
  OX_ISP_WHITE_BALANCE_MODE = 3,
  OX_ISP_WHITE_BALANCE_TEMPERATURE = 4,
  OX_ISP_EXPOSURE_MODE = 5,
  OX_ISP_EXPOSURE_TIME = 6,
  OX_ISP_EXPOSURE_MIN_TIME = 7,
  OX_ISP_EXPOSURE_MAX_TIME = 8,
  OX_ISP_GAIN = 9,
  OX_ISP_GAMMA = 10,
  OX_ISP_SHARPNESS = 11,
  OX_ISP_BACKLIGHT_COMPENSATION = 12,
  OX_ISP_SPECIAL_EFFECT = 13,
  OX_ISP_DENOISE = 14,
  OX_ISP_FLIP = 15,
  OX_ISP_PAN = 16,
  OX_ISP_TILT = 17,
  OX_ISP_ZOOM = 18,
  OX_ISP_FLICK = 19,
  OX_ISP_JPEG_QUALITY = 20,
  OX_ISP_RESERVED_21 = 21,
  OX_ISP_EHDR_MODE = 22,
  OX_ISP_EHDR_MINIMUM = 23,
  OX_ISP_EHDR_MAXIMUM = 24,
};

// What the camera does with the profile stored on it; the SDK carries the value as one byte and
// gives only the reset value a meaning of its own.
enum OX_OSP_PROFILE_FLAG : int32_t {
  OX_OSP_PROFILE_FLAG_0 = 0,
  OX_OSP_PROFILE_FLAG_1 = 1,
  OX_OSP_PROFILE_FLAG_RESET = 2,
};

enum OX_MCU_TYPE : int32_t {
  OX_MCU_TYPE_0 = 0,
  OX_MCU_TYPE_1 = 1,
  OX_MCU_TYPE_OTHER = 2,
};

enum OX_FX3_FW_TARGET : int32_t {
  OX_FX3_TARGET_RAM = 1,
  OX_FX3_TARGET_I2C = 2,
  OX_FX3_TARGET_SPI = 3,
};

enum OX_IMAGE_FORMAT : int32_t {
  OX_FORMAT_NONE = 0,
  OX_FORMAT_YUY2 = 1,
  OX_FORMAT_UYVY = 2,
  OX_FORMAT_NV12 = 3,
  OX_FORMAT_MJPG = 4,
};

// One capture format; OxSetFormat selects it by mediatypeIdx alone.
struct OxFormat {
  uint8_t mediatypeIdx = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t framerate = 0;  // integer frames per second (29.97 is 29)
  OX_IMAGE_FORMAT format = OX_FORMAT_NONE;
};

// Bootdata header records, byte for byte as stored on the camera (little-endian, packed).
#pragma pack(push, 1)
struct OxHeaderV2 {
  uint8_t headerVersion;
  uint16_t contentOffset;
  char productName[64];
  uint8_t productVersion;
  char headInfo[64];
  uint8_t lensVersion;
  uint8_t contentVersion;
  uint32_t contentChecksum;
  uint32_t contentLen;
  uint16_t pllBootdataLen;
};

struct OxHeaderV3 {
  uint8_t headerVersion;
  uint16_t contentOffset;
  uint16_t sensorType;
  uint8_t sensorFuseId[16];
  char productName[64];
  uint8_t lensId[16];
  uint16_t fixChecksum;
  uint8_t rmFwVersion[2];  // major, minor
  uint16_t vendorFwVersion;
  uint16_t customNumber;
  uint8_t recordYear;
  uint8_t recordMonth;
  uint8_t recordDay;
  uint8_t recordHour;
  uint8_t recordMinute;
  uint8_t recordSecond;
  uint16_t mipiDatarate;
  uint32_t contentLen;
  uint16_t contentChecksum;
  uint16_t totalChecksum;
};
#pragma pack(pop)
static_assert(sizeof(OxHeaderV2) == 144, "OxHeaderV2 is 144 bytes");
static_assert(sizeof(OxHeaderV3) == 125, "OxHeaderV3 is 125 bytes");

class OxCamera;

using OxCameraHandle = std::shared_ptr<OxCamera>;

// Library and logging.
ORVIXSDK_API void HelloOrvixSDK();
ORVIXSDK_API void OxSetLogLevel(OX_LOG_LEVEL level);
ORVIXSDK_API int OxSetLogFile(const std::string& folder);

// Discovery and device information.
ORVIXSDK_API int OxDiscoverCameraDevices(std::vector<std::string>& names);  // number of names
ORVIXSDK_API std::shared_ptr<OxCamera> OxInitialCameraDevice(int index);    // empty on failure
ORVIXSDK_API int OxIsOrvixCamera(std::shared_ptr<OxCamera> camera);         // 0 own family, -1 otherwise
ORVIXSDK_API int OxGetDeviceName(std::shared_ptr<OxCamera> camera, std::string& name);
ORVIXSDK_API int OxGetDevicePath(std::shared_ptr<OxCamera> camera, std::string& path);
// The index for OxInitialCameraDevice of the camera present now whose USB serial number or device
// path (OxGetDevicePath) is exactly `serialOrPath`; -1 when there is none. Indices follow the
// order of the bus and shift as cameras come and go; a serial number stays with its camera.
ORVIXSDK_API int OxFindCameraDevice(const std::string& serialOrPath);
ORVIXSDK_API int OxGetDeviceSerialNumber(std::shared_ptr<OxCamera> camera, std::string& serial);  // may be empty
ORVIXSDK_API int OxGetDeviceInterfaceType(std::shared_ptr<OxCamera> camera, OX_CAMERA_INTERFACE_TYPE& type);
ORVIXSDK_API int OxGetDeviceProductType(std::shared_ptr<OxCamera> camera, OX_CAMERA_PRODUCT_TYPE& type);

// Lifecycle and streaming.
ORVIXSDK_API int OxOpen(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxClose(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxGetFormatList(std::shared_ptr<OxCamera> camera, std::vector<OxFormat>& formats);
ORVIXSDK_API int OxSetFormat(std::shared_ptr<OxCamera> camera, OxFormat format);
ORVIXSDK_API int OxStartStreaming(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxStopStreaming(std::shared_ptr<OxCamera> camera);
// When *size is positive on entry it is the capacity of buffer: a larger frame is refused with
// OX_CAPTURE_FAILED and nothing is written. Otherwise buffer must hold the largest frame of the
// format. On success *size receives the frame's byte count.
ORVIXSDK_API OX_CAPTURE_RESULT OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size, uint16_t timeout);
ORVIXSDK_API OX_CAPTURE_RESULT OxGetImageFd(std::shared_ptr<OxCamera> camera, int* fd, uint16_t timeout);
ORVIXSDK_API int OxReleaseImageFd(std::shared_ptr<OxCamera> camera, int fd);

// USB and standard UVC controls.
ORVIXSDK_API int OxGetHardwareID(std::shared_ptr<OxCamera> camera, std::string& id);
ORVIXSDK_API int OxGetUSBDeviceSpeed(std::shared_ptr<OxCamera> camera, OX_USB_DEVICE_SPEED& speed);
ORVIXSDK_API int OxGetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag);
ORVIXSDK_API int OxGetUVCImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long& min, long& max, long& step, long& def);
ORVIXSDK_API int OxSetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long value, int flag);

// Bridge firmware.
ORVIXSDK_API int OxGetUSBFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version);
ORVIXSDK_API int OxGotoFX3ProgramMode(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxResetUVC(std::shared_ptr<OxCamera> camera);

// ISP image processing and live values.
ORVIXSDK_API int OxGetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int& value, int& flag);
ORVIXSDK_API int OxGetISPImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int& min, int& max, int& step, int& def);
ORVIXSDK_API int OxSetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int value);
ORVIXSDK_API int OxSetISPImageProcessingDefault(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxGetCurrentGain(std::shared_ptr<OxCamera> camera, uint8_t& gain);
ORVIXSDK_API int OxGetCurrentExposure(std::shared_ptr<OxCamera> camera, uint32_t& exposure);
ORVIXSDK_API int OxGetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t& fps);
ORVIXSDK_API int OxSetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t fps);
ORVIXSDK_API int OxGetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t& throughput);
ORVIXSDK_API int OxSetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t throughput);
ORVIXSDK_API int OxGetTimestamp(std::shared_ptr<OxCamera> camera, float& timestamp);
ORVIXSDK_API int OxResetTimestamp(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxGetFrameCount(std::shared_ptr<OxCamera> camera, uint8_t& count);
ORVIXSDK_API int OxResetFrameCount(std::shared_ptr<OxCamera> camera);

// Device identity.
ORVIXSDK_API int OxGetSensorUniqueID(std::shared_ptr<OxCamera> camera, std::string& id);
ORVIXSDK_API int OxGetPAXSFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version);
ORVIXSDK_API int OxGetMCUType(std::shared_ptr<OxCamera> camera, OX_MCU_TYPE& type);
ORVIXSDK_API int OxGetSensorFormat(std::shared_ptr<OxCamera> camera, int& width, int& height, std::string& format);

// Register access.
ORVIXSDK_API int OxGenericI2CRead(std::shared_ptr<OxCamera> camera, uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen, uint8_t* data);
ORVIXSDK_API int OxGenericI2CWrite(std::shared_ptr<OxCamera> camera, uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen, uint8_t* data);
ORVIXSDK_API int OxAP1302I2CRead(std::shared_ptr<OxCamera> camera, uint16_t address, uint16_t& value);
ORVIXSDK_API int OxAP1302I2CWrite(std::shared_ptr<OxCamera> camera, uint16_t address, uint16_t value);
ORVIXSDK_API int OxAP1302SensorRegisterRead(std::shared_ptr<OxCamera> camera, uint16_t slaveAddress, uint16_t sensorRegister, uint16_t& value);
ORVIXSDK_API int OxAP1302SensorRegisterWrite(std::shared_ptr<OxCamera> camera, uint16_t slaveAddress, uint16_t sensorRegister, uint16_t value);

// Profiles.
ORVIXSDK_API int OxLoadProfileConfig(std::shared_ptr<OxCamera> camera, std::string profile);
ORVIXSDK_API int OxActivateProfileStreaming(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxActivateProfileImageProcessing(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxGetOSPProfileConfig(std::shared_ptr<OxCamera> camera, std::string& config);
ORVIXSDK_API int OxGetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG& flag);
ORVIXSDK_API int OxSetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG flag);
ORVIXSDK_API int OxResetOSPProfileConfig(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxExportSensorConfig(std::shared_ptr<OxCamera> camera, std::string path);
ORVIXSDK_API int OxDecodeSensorConfig(std::string binaryPath, std::string jsonPath);

// Bootdata headers.
ORVIXSDK_API int OxGetHeaderVersion(std::shared_ptr<OxCamera> camera);  // header version, -1 on failure
ORVIXSDK_API int OxGetBootdataHeaderV2(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV2>& header);
ORVIXSDK_API int OxGetBootdataHeaderV3(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV3>& header);
ORVIXSDK_API int OxGetBootdataHeaderV2FromFile(std::string path, std::unique_ptr<OxHeaderV2>& header);
ORVIXSDK_API int OxGetBootdataHeaderV3FromFile(std::string path, std::unique_ptr<OxHeaderV3>& header);
ORVIXSDK_API int OxGetSensorFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version);

// Sensor-side and bridge firmware.
ORVIXSDK_API int OxCheckProduct(std::shared_ptr<OxCamera> camera, std::string& productName, std::string& colorType);
ORVIXSDK_API int OxCleanSensorFW(std::shared_ptr<OxCamera> camera);
ORVIXSDK_API int OxUpgradeSensorFW(std::shared_ptr<OxCamera> camera, std::string imagePath, std::function<void(int)> progress);
ORVIXSDK_API int OxUpgradeFX3FW(OX_FX3_FW_TARGET target, std::string imagePath, std::function<void(int)> progress);

// Hot-plug: cameras arriving and leaving, as they happen.
enum OX_DEVICE_EVENT : int32_t {
  OX_DEVICE_ARRIVAL = 0,
  OX_DEVICE_REMOVAL = 1,
};
// Called on an SDK thread, one event at a time; `path` is the one OxGetDevicePath gives. It may call
// OxSetDeviceEventCallback itself: the change applies from the next event.
using OxDeviceEventCallback = std::function<void(OX_DEVICE_EVENT event, const std::string& name, const std::string& path)>;
// Starts watching (replacing an earlier callback); an empty callback stops. Once it returns (on any
// other thread than the callback's), the old callback neither runs nor is called again. A process
// that ends while the callback runs waits for it to return. 0, or -1 when the platform cannot watch
// for devices or the process is ending.
ORVIXSDK_API int OxSetDeviceEventCallback(OxDeviceEventCallback callback);

// What is known of one frame besides its pixels.
struct OxFrameMetadata {
  uint64_t sequence = 0;           // the stream's frame number; a gap is frames lost
  uint64_t deviceTimestampUs = 0;  // the device's own clock, when hasDeviceTimestamp
  uint64_t hostTimestampUs = 0;    // the host's monotonic clock (CLOCK_MONOTONIC) at capture
  uint32_t droppedFrames = 0;      // frames lost since the previous frame handed out
  bool hasDeviceTimestamp = false;
};
// Pixel layouts a frame converts to: 3 bytes a pixel in R, G, B or B, G, R order (OpenCV's), or
// 4 in B, G, R, A order.
enum OX_PIXEL_LAYOUT : int32_t {
  OX_PIXELS_RGB = 0,
  OX_PIXELS_BGR = 1,
  OX_PIXELS_BGRA = 2,
};
// Converts a frame of `format` as OxGetImage gave it (`size` bytes of YUY2, UYVY, NV12 or MJPG)
// into `out`, which holds width * height * 3 bytes (4 for BGRA). 0, or -1 (logged) for a frame
// shorter than its format, an MJPG frame that is not a JPEG of the format's size, or a format
// that has no conversion. Safe on several threads; nothing is allocated per frame.
ORVIXSDK_API int OxConvertFrame(const uint8_t* frame, int size, const OxFormat& format, OX_PIXEL_LAYOUT layout,
                                uint8_t* out);

// OxGetImage that also describes the frame; `metadata` is filled on success only.
ORVIXSDK_API OX_CAPTURE_RESULT OxGetImageWithMetadata(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size,
                                                      uint16_t timeout, OxFrameMetadata& metadata);

// The newest frame, read in place in the backend's own buffer: no copy. One frame may be out at a
// time; give it back with OxReturnImage within `holdTimeout` ms, after which the SDK takes it back
// (with a warning in the log) and the memory may be reused.
struct OxBorrowedFrame {
  const uint8_t* data = nullptr;
  int size = 0;
  OxFrameMetadata metadata;
  uint64_t token = 0;  // identifies the loan for OxReturnImage, unique in the process
};
ORVIXSDK_API OX_CAPTURE_RESULT OxBorrowImage(std::shared_ptr<OxCamera> camera, OxBorrowedFrame& frame, uint16_t timeout,
                                             uint16_t holdTimeout);
// 0, or -1 when the frame is not out (never lent, given back, or past its hold time-out), or not this
// camera's.
ORVIXSDK_API int OxReturnImage(std::shared_ptr<OxCamera> camera, const OxBorrowedFrame& frame);
