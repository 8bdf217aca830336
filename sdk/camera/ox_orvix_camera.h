// Base of the cameras that carry the maker's own image processor (AP1302 ISP or micro-controller):
// the camera feature interface and the ISP image-property layer on top of it. A feature left at
// the base answers -1 without a message: that family does not support it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "camera/camera_profile_target.h"
#include "camera/ox_generic_camera.h"
#include "profile/profile_document_holder.h"

class OxOrvixCamera : public OxGenericCamera {
 public:
  OxOrvixCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device, uint8_t ispDeviceAddress,
                uint8_t headerDeviceAddress);
  ~OxOrvixCamera() override;

  // Feature interface, slots 9..93 in order.
  virtual int GetUSBFirmwareVersion(std::string&) { return -1; }
  virtual int GetPAXSFirmwareVersion(std::string&) { return -1; }
  virtual int GenericI2CRead(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*) { return -1; }
  virtual int GenericI2CWrite(uint8_t, uint8_t, uint16_t, uint16_t, const uint8_t*) { return -1; }
  virtual int GetHeaderVersion(uint8_t&) { return -1; }
  virtual int GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>&) { return -1; }
  virtual int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>&) { return -1; }
  virtual int CleanSensorFW() { return -1; }
  virtual int UpgradeSensorFW(std::string, std::function<void(int)>) { return -1; }
  virtual int CheckProduct(std::string&, std::string&) { return -1; }
  virtual int SetMCUBootMode(uint8_t) { return -1; }
  virtual int AP1302I2CRead(uint16_t, uint16_t&) { return -1; }
  virtual int AP1302I2CWrite(uint16_t, uint16_t) { return -1; }
  virtual int GetSensorUniqueID(std::string&) { return -1; }
  virtual int AP1302SensorRegisterRead(uint16_t, uint16_t, uint16_t&) { return -1; }
  virtual int AP1302SensorRegisterWrite(uint16_t, uint16_t, uint16_t) { return -1; }
  virtual int GetOSPProfileConfig(std::string&) { return -1; }
  virtual int GetOSPProfileFlag(OX_OSP_PROFILE_FLAG&) { return -1; }
  virtual int SetOSPProfileFlag(OX_OSP_PROFILE_FLAG) { return -1; }
  virtual int GetCurrentGain(uint8_t&) { return -1; }
  virtual uint8_t GetISPDeviceAddress() = 0;
  virtual uint16_t GetWidthRegister() = 0;
  virtual uint16_t GetHeightRegister() = 0;
  virtual uint16_t GetFormatRegister() = 0;
  virtual int GetCurrentExposure(uint32_t&) { return -1; }
  virtual int GetMaxFPS(uint8_t&) { return -1; }
  virtual int SetMaxFPS(uint8_t) { return -1; }
  virtual int GetThroughPut(uint16_t&) { return -1; }
  virtual int SetThroughPut(uint16_t) { return -1; }
  virtual int GetExposureMode(int&, int&) { return -1; }
  virtual int SetExposureMode(int) { return -1; }
  virtual int GetExposure(int&, int&) { return -1; }
  virtual int SetExposure(int) { return -1; }
  virtual int GetExposureMinimum(int&, int&) { return -1; }
  virtual int SetExposureMinimum(int) { return -1; }
  virtual int GetExposureMaximum(int&, int&) { return -1; }
  virtual int SetExposureMaximum(int) { return -1; }
  virtual int GetGain(int&, int&) { return -1; }
  virtual int SetGain(int) { return -1; }
  virtual int GetBacklightCompensation(double&, int&) { return -1; }
  virtual int SetBacklightCompensation(double) { return -1; }
  virtual int GetWhiteBalanceMode(int&, int&) { return -1; }
  virtual int SetWhiteBalanceMode(int) { return -1; }
  virtual int GetWhiteBalanceTemperature(int&, int&) { return -1; }
  virtual int SetWhiteBalanceTemperature(int) { return -1; }
  virtual int GetBrightness(double&, int&) { return -1; }
  virtual int SetBrightness(double) { return -1; }
  virtual int GetGamma(double&, int&) { return -1; }
  virtual int SetGamma(double) { return -1; }
  virtual int GetSaturation(double&, int&) { return -1; }
  virtual int SetSaturation(double) { return -1; }
  virtual int GetContrast(double&, int&) { return -1; }
  virtual int SetContrast(double) { return -1; }
  virtual int GetSharpness(double&, int&) { return -1; }
  virtual int SetSharpness(double) { return -1; }
  virtual int GetDenoise(double&, int&) { return -1; }
  virtual int SetDenoise(double) { return -1; }
  virtual int GetDigitalZoom(double&, int&) { return -1; }
  virtual int SetDigitalZoom(double) { return -1; }
  virtual int GetPan(double&, int&) { return -1; }
  virtual int SetPan(double) { return -1; }
  virtual int GetTilt(double&, int&) { return -1; }
  virtual int SetTilt(double) { return -1; }
  virtual int GetSpecialEffects(int&, int&) { return -1; }
  virtual int SetSpecialEffects(int) { return -1; }
  virtual int GetFlip(int&, int&) { return -1; }
  virtual int SetFlip(int) { return -1; }
  virtual int GetJPEGQuality(int&, int&) { return -1; }
  virtual int SetJPEGQuality(int) { return -1; }
  virtual int GetFlickMode(int&, int&) { return -1; }
  virtual int SetFlickMode(int) { return -1; }
  virtual int GetTimestamp(float&) { return -1; }
  virtual int ResetTimestamp() { return -1; }
  virtual int GetFrameCount(uint8_t&) { return -1; }
  virtual int ResetFrameCount() { return -1; }
  virtual int GetReservedProperty(int&, int&) { return -1; }
  virtual int SetReservedProperty(int) { return -1; }
  virtual int GeteHDRMode(int&, int&) { return -1; }
  virtual int SeteHDRMode(int) { return -1; }
  virtual int GeteHDRMinimum(int&, int&) { return -1; }
  virtual int SeteHDRMinimum(int) { return -1; }
  virtual int GeteHDRMaximum(int&, int&) { return -1; }
  virtual int SeteHDRMaximum(int) { return -1; }
  virtual int ExportSensorConfig(std::string) { return -1; }
  virtual int GetMCUType(OX_MCU_TYPE&) { return -1; }

  // The ISP image-property layer.
  int GetISPImageProcessing(int property, int& value, int& flag);
  int SetISPImageProcessing(int property, int value);
  int GetISPImageProcessingRange(int property, int& min, int& max, int& step, int& defaultValue);
  int SetISPImageProcessingDefault();
  int GetISPExposureRange(std::string cameraName, int& max, int& min);
  int GetCurrentSensorFormat(int& width, int& height, std::string& format);

  // The profile document loaded for this camera.
  ProfileDocumentHolder& ProfileDocument() { return profileDocument_; }

 protected:
  uint8_t IspDeviceAddress() const { return ispDeviceAddress_; }
  uint8_t HeaderDeviceAddress() const { return headerDeviceAddress_; }
  void SetDefaultFlip(int flip) { defaultFlip_ = flip; }

 private:
  const uint8_t ispDeviceAddress_;
  const uint8_t headerDeviceAddress_;
  int defaultFlip_ = 0;
  CameraProfileTarget profileTarget_{*this};
  ProfileDocumentHolder profileDocument_{profileTarget_};
};
