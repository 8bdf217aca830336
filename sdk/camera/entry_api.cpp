// The exported functions: check the handle and the camera's class, then forward.
#include <fmt/format.h>

#include "camera/entry_patterns.h"
#include "camera/ox_camera_manager.h"
#include "camera/ox_orvix_uvc_camera.h"
#include "common/logger.h"
#include "orvixsdk/orvixsdk.h"

namespace {
constexpr size_t kLogFileMaxBytes = 5242880;
constexpr size_t kLogFileCount = 3;
}  // namespace

void HelloOrvixSDK() {
  orvix::logging::Log(spdlog::level::info, "Hello OrvixSDK!");
  orvix::logging::Log(spdlog::level::info, "Version: {}", ORVIXSDK_VERSION);
}

void OxSetLogLevel(OX_LOG_LEVEL level) { orvix::logging::SetRequestedLevel(level); }

int OxSetLogFile(const std::string& folder) {
  try {
    orvix::logging::AddRotatingFile(folder, kLogFileMaxBytes, kLogFileCount);
    return 0;
  } catch (const std::exception& e) {
    orvix::logging::Log(spdlog::level::err, "Failed to set log file: {}", e.what());
    return -1;
  }
}

int OxDiscoverCameraDevices(std::vector<std::string>& names) {
  return orvix::entry::Guard(__func__, -1, [&] {
    names = CameraManager().DiscoverCameraDevices();
    return static_cast<int>(names.size());
  });
}

std::shared_ptr<OxCamera> OxInitialCameraDevice(int index) {
  return orvix::entry::Guard(__func__, std::shared_ptr<OxCamera>(),
                             [&] { return CameraManager().InitialCameraDevice(index); });
}

int OxIsOrvixCamera(std::shared_ptr<OxCamera> camera) {
  if (!camera) return -1;
  const auto type = camera->Info().productType;
  return type == OX_PRODUCT_UNKNOWN || type == OX_PRODUCT_GENERIC_UVC ? -1 : 0;
}

int OxGetDeviceName(std::shared_ptr<OxCamera> camera, std::string& name) {
  return orvix::entry::Information(__func__, camera, [&](const CameraDeviceInfo& info) { name = info.displayName; });
}

int OxGetDevicePath(std::shared_ptr<OxCamera> camera, std::string& path) {
  return orvix::entry::Information(__func__, camera, [&](const CameraDeviceInfo& info) { path = info.path; });
}

int OxFindCameraDevice(const std::string& serialOrPath) {
  return orvix::entry::Guard(__func__, -1, [&] { return CameraManager().FindCameraDevice(serialOrPath); });
}

int OxGetDeviceSerialNumber(std::shared_ptr<OxCamera> camera, std::string& serial) {
  return orvix::entry::Information(__func__, camera, [&](const CameraDeviceInfo& info) { serial = info.serialNumber; });
}

int OxGetDeviceInterfaceType(std::shared_ptr<OxCamera> camera, OX_CAMERA_INTERFACE_TYPE& type) {
  return orvix::entry::Information(__func__, camera, [&](const CameraDeviceInfo& info) { type = info.interfaceType; });
}

int OxGetDeviceProductType(std::shared_ptr<OxCamera> camera, OX_CAMERA_PRODUCT_TYPE& type) {
  return orvix::entry::Information(__func__, camera, [&](const CameraDeviceInfo& info) { type = info.productType; });
}

int OxOpen(std::shared_ptr<OxCamera> camera) { return OX_FORWARD(Open()); }
int OxClose(std::shared_ptr<OxCamera> camera) { return OX_FORWARD(Close()); }
int OxGetFormatList(std::shared_ptr<OxCamera> camera, std::vector<OxFormat>& formats) {
  return OX_FORWARD(GetFormatList(formats));
}
int OxSetFormat(std::shared_ptr<OxCamera> camera, OxFormat format) { return OX_FORWARD(SetFormat(format)); }
int OxStartStreaming(std::shared_ptr<OxCamera> camera) { return OX_FORWARD(StartStreaming()); }
int OxStopStreaming(std::shared_ptr<OxCamera> camera) { return OX_FORWARD(StopStreaming()); }

OX_CAPTURE_RESULT OxGetImage(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size, uint16_t timeout) {
  return orvix::entry::Forward(__func__, camera, OX_CAPTURE_FAILED,
                               [&](OxCamera& c) { return c.GetImage(buffer, size, timeout); });
}

OX_CAPTURE_RESULT OxGetImageFd(std::shared_ptr<OxCamera> camera, int* fd, uint16_t timeout) {
  return orvix::entry::Forward(__func__, camera, OX_CAPTURE_FAILED,
                               [&](OxCamera& c) { return c.GetImageFd(fd, timeout); });
}

int OxReleaseImageFd(std::shared_ptr<OxCamera> camera, int fd) { return OX_FORWARD(ReleaseImageFd(fd)); }

int OxGetHardwareID(std::shared_ptr<OxCamera> camera, std::string& id) { return OX_USB_FEATURE(GetHardwareID(id)); }
int OxGetUSBDeviceSpeed(std::shared_ptr<OxCamera> camera, OX_USB_DEVICE_SPEED& speed) {
  return OX_USB_FEATURE(GetUSBDeviceSpeed(speed));
}
int OxGetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long& value, int& flag) {
  return OX_USB_FEATURE(GetUVCImageProcessing(prop, value, flag));
}
int OxGetUVCImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long& min,
                                 long& max, long& step, long& def) {
  return OX_USB_FEATURE(GetUVCImageProcessingRange(prop, min, max, step, def));
}
int OxSetUVCImageProcessing(std::shared_ptr<OxCamera> camera, OX_UVC_IMAGE_PROPERTIES prop, long value, int flag) {
  return OX_USB_FEATURE(SetUVCImageProcessing(prop, value, flag));
}

int OxGetUSBFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  return OX_FEATURE(OxOrvixUVCCamera, GetUSBFirmwareVersion(version));
}
int OxGotoFX3ProgramMode(std::shared_ptr<OxCamera> camera) { return OX_FEATURE(OxOrvixUVCCamera, GotoFX3ProgramMode()); }
int OxResetUVC(std::shared_ptr<OxCamera> camera) { return OX_FEATURE(OxOrvixUVCCamera, ResetUVC()); }

int OxGetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int& value, int& flag) {
  return OX_FEATURE(OxOrvixCamera, GetISPImageProcessing(prop, value, flag));
}
int OxGetISPImageProcessingRange(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int& min, int& max,
                                 int& step, int& def) {
  return OX_FEATURE(OxOrvixCamera, GetISPImageProcessingRange(prop, min, max, step, def));
}
int OxSetISPImageProcessing(std::shared_ptr<OxCamera> camera, OX_ISP_IMAGE_PROPERTIES prop, int value) {
  return OX_FEATURE(OxOrvixCamera, SetISPImageProcessing(prop, value));
}
int OxSetISPImageProcessingDefault(std::shared_ptr<OxCamera> camera) {
  return OX_FEATURE(OxOrvixCamera, SetISPImageProcessingDefault());
}
int OxGetCurrentGain(std::shared_ptr<OxCamera> camera, uint8_t& gain) {
  return OX_FEATURE(OxOrvixCamera, GetCurrentGain(gain));
}
int OxGetCurrentExposure(std::shared_ptr<OxCamera> camera, uint32_t& exposure) {
  return OX_FEATURE(OxOrvixCamera, GetCurrentExposure(exposure));
}
int OxGetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t& fps) { return OX_FEATURE(OxOrvixCamera, GetMaxFPS(fps)); }
int OxSetMaxFPS(std::shared_ptr<OxCamera> camera, uint8_t fps) { return OX_FEATURE(OxOrvixCamera, SetMaxFPS(fps)); }
int OxGetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t& throughput) {
  return OX_FEATURE(OxOrvixCamera, GetThroughPut(throughput));
}
int OxSetThroughPut(std::shared_ptr<OxCamera> camera, uint16_t throughput) {
  return OX_FEATURE(OxOrvixCamera, SetThroughPut(throughput));
}
int OxGetTimestamp(std::shared_ptr<OxCamera> camera, float& timestamp) {
  return OX_FEATURE(OxOrvixCamera, GetTimestamp(timestamp));
}
int OxResetTimestamp(std::shared_ptr<OxCamera> camera) { return OX_FEATURE(OxOrvixCamera, ResetTimestamp()); }
int OxGetFrameCount(std::shared_ptr<OxCamera> camera, uint8_t& count) {
  return OX_FEATURE(OxOrvixCamera, GetFrameCount(count));
}
int OxResetFrameCount(std::shared_ptr<OxCamera> camera) { return OX_FEATURE(OxOrvixCamera, ResetFrameCount()); }

int OxGetSensorUniqueID(std::shared_ptr<OxCamera> camera, std::string& id) {
  return OX_FEATURE(OxOrvixCamera, GetSensorUniqueID(id));
}
int OxGetPAXSFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  return OX_FEATURE(OxOrvixCamera, GetPAXSFirmwareVersion(version));
}
int OxGetMCUType(std::shared_ptr<OxCamera> camera, OX_MCU_TYPE& type) {
  return OX_FEATURE(OxOrvixCamera, GetMCUType(type));
}
int OxGetSensorFormat(std::shared_ptr<OxCamera> camera, int& width, int& height, std::string& format) {
  return OX_FEATURE(OxOrvixCamera, GetCurrentSensorFormat(width, height, format));
}

int OxGenericI2CRead(std::shared_ptr<OxCamera> camera, uint8_t slvAddr, uint8_t regLen, uint16_t regAddr,
                     uint16_t dataLen, uint8_t* data) {
  return OX_FEATURE(OxOrvixCamera, GenericI2CRead(slvAddr, regLen, regAddr, dataLen, data));
}
int OxGenericI2CWrite(std::shared_ptr<OxCamera> camera, uint8_t slvAddr, uint8_t regLen, uint16_t regAddr,
                      uint16_t dataLen, uint8_t* data) {
  return OX_FEATURE(OxOrvixCamera, GenericI2CWrite(slvAddr, regLen, regAddr, dataLen, data));
}
int OxAP1302I2CRead(std::shared_ptr<OxCamera> camera, uint16_t address, uint16_t& value) {
  return OX_FEATURE(OxOrvixCamera, AP1302I2CRead(address, value));
}
int OxAP1302I2CWrite(std::shared_ptr<OxCamera> camera, uint16_t address, uint16_t value) {
  return OX_FEATURE(OxOrvixCamera, AP1302I2CWrite(address, value));
}
int OxAP1302SensorRegisterRead(std::shared_ptr<OxCamera> camera, uint16_t slaveAddress, uint16_t sensorRegister,
                               uint16_t& value) {
  return OX_FEATURE(OxOrvixCamera, AP1302SensorRegisterRead(slaveAddress, sensorRegister, value));
}
int OxAP1302SensorRegisterWrite(std::shared_ptr<OxCamera> camera, uint16_t slaveAddress, uint16_t sensorRegister,
                                uint16_t value) {
  return OX_FEATURE(OxOrvixCamera, AP1302SensorRegisterWrite(slaveAddress, sensorRegister, value));
}

int OxGetOSPProfileConfig(std::shared_ptr<OxCamera> camera, std::string& config) {
  return OX_FEATURE(OxOrvixCamera, GetOSPProfileConfig(config));
}
int OxGetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG& flag) {
  return OX_FEATURE(OxOrvixCamera, GetOSPProfileFlag(flag));
}
int OxSetOSPProfileFlag(std::shared_ptr<OxCamera> camera, OX_OSP_PROFILE_FLAG flag) {
  return OX_FEATURE(OxOrvixCamera, SetOSPProfileFlag(flag));
}
int OxResetOSPProfileConfig(std::shared_ptr<OxCamera> camera) {
  if (!camera) {
    orvix::entry::LogInvalidCamera(__func__);
    return -1;
  }
  // Both steps are guarded public functions.
  const int reset = OxSetISPImageProcessingDefault(camera);
  if (reset < 0) return reset;
  return OxSetOSPProfileFlag(camera, OX_OSP_PROFILE_FLAG_RESET);
}
int OxExportSensorConfig(std::shared_ptr<OxCamera> camera, std::string path) {
  return OX_FEATURE(OxOrvixCamera, ExportSensorConfig(std::move(path)));
}

int OxGetHeaderVersion(std::shared_ptr<OxCamera> camera) {
  uint8_t version = 0;
  const int result = OX_FEATURE(OxOrvixCamera, GetHeaderVersion(version));
  return result < 0 ? -1 : version;
}
int OxGetBootdataHeaderV2(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV2>& header) {
  return OX_FEATURE(OxOrvixCamera, GetBootdataHeaderV2(header));
}
int OxGetBootdataHeaderV3(std::shared_ptr<OxCamera> camera, std::unique_ptr<OxHeaderV3>& header) {
  return OX_FEATURE(OxOrvixCamera, GetBootdataHeaderV3(header));
}

int OxGetSensorFirmwareVersion(std::shared_ptr<OxCamera> camera, std::string& version) {
  if (!camera) {
    orvix::entry::LogInvalidCamera(__func__);
    return -1;
  }
  return orvix::entry::Guard(__func__, -1, [&] {
    const int headerVersion = OxGetHeaderVersion(camera);
    // A camera with a header whose version could not be read has no version to give; one without
    // headers keeps the caller's text.
    if (headerVersion < 0 && dynamic_cast<OxOrvixCamera*>(camera.get())) return -1;
    switch (headerVersion) {
      case 2: {
        auto header = std::make_unique<OxHeaderV2>();
        if (OxGetBootdataHeaderV2(camera, header) != 0) return -1;
        version = fmt::format("{:02}.{:02}.{:02}", header->productVersion, header->lensVersion, header->contentVersion);
        return 0;
      }
      case 3: {
        auto header = std::make_unique<OxHeaderV3>();
        if (OxGetBootdataHeaderV3(camera, header) != 0) return -1;
        const uint16_t vendor = header->vendorFwVersion;
        const uint16_t custom = header->customNumber;
        version =
            fmt::format("{:02}.{:02}.{:02}.{:02}", header->rmFwVersion[0], header->rmFwVersion[1], vendor, custom);
        return 0;
      }
      default:
        return 0;  // no header the version can be read from: the version stays as it was
    }
  });
}

int OxCheckProduct(std::shared_ptr<OxCamera> camera, std::string& productName, std::string& colorType) {
  return OX_FEATURE(OxOrvixCamera, CheckProduct(productName, colorType));
}
int OxCleanSensorFW(std::shared_ptr<OxCamera> camera) { return OX_FEATURE(OxOrvixCamera, CleanSensorFW()); }
int OxUpgradeSensorFW(std::shared_ptr<OxCamera> camera, std::string imagePath, std::function<void(int)> progress) {
  return OX_FEATURE(OxOrvixCamera, UpgradeSensorFW(std::move(imagePath), std::move(progress)));
}

int OxLoadProfileConfig(std::shared_ptr<OxCamera> camera, std::string profile) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().LoadProfileConfig(profile));
}

int OxActivateProfileStreaming(std::shared_ptr<OxCamera> camera) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().ActivateProfileStreaming());
}

int OxActivateProfileImageProcessing(std::shared_ptr<OxCamera> camera) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().ActivateProfileImageProcessing());
}
