// Base of the cameras that carry the maker's own image processor (AP1302 ISP or micro-controller):
// the camera feature interface and the ISP image-property layer on top of it. A feature left at
// the base fails without a message: that family does not support it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "camera/camera_profile_target.h"
#include "camera/ox_generic_camera.h"
#include "common/status.h"
#include "profile/profile_document_holder.h"

// Every feature virtual defaults to kFailed, so a family overrides only what it supports. The four
// pure virtuals must be supplied because GetCurrentSensorFormat reads through them.
class OxOrvixCamera : public OxGenericCamera {
 public:
  // Both addresses are stored const and never change after construction.
  OxOrvixCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device, uint8_t ispDeviceAddress,
                uint8_t headerDeviceAddress);
  // Defaulted out of line in the source file.
  ~OxOrvixCamera() override;

  // Feature interface, slots 9..93 in order.
  virtual orvix::Status GetUSBFirmwareVersion(std::string&) { return orvix::Status::kFailed; }
  virtual orvix::Status GetPAXSFirmwareVersion(std::string&) { return orvix::Status::kFailed; }
  // The arguments are slave address, register-address width in bytes, register address, data
  // length and buffer; the callers shown pass 2 for the width.
  virtual orvix::Status GenericI2CRead(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*) {
    return orvix::Status::kFailed;
  }
  // The UVC override refuses more than 255 bytes instead of truncating.
  virtual orvix::Status GenericI2CWrite(uint8_t, uint8_t, uint16_t, uint16_t, const uint8_t*) {
    return orvix::Status::kFailed;
  }
  virtual orvix::Status GetHeaderVersion(uint8_t&) { return orvix::Status::kFailed; }
  // The caller must allocate the header, because the UVC override fails on a null pointer and
  // fills the object in place.
  virtual orvix::Status GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>&) { return orvix::Status::kFailed; }
  virtual orvix::Status GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>&) { return orvix::Status::kFailed; }
  virtual orvix::Status CleanSensorFW() { return orvix::Status::kFailed; }
  virtual orvix::Status UpgradeSensorFW(std::string, std::function<void(int)>) { return orvix::Status::kFailed; }
  virtual orvix::Status CheckProduct(std::string&, std::string&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetMCUBootMode(uint8_t) { return orvix::Status::kFailed; }
  // AP1302 register access through the port's register window, one 16-bit word per call.
  virtual orvix::Status AP1302I2CRead(uint16_t, uint16_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status AP1302I2CWrite(uint16_t, uint16_t) { return orvix::Status::kFailed; }
  virtual orvix::Status GetSensorUniqueID(std::string&) { return orvix::Status::kFailed; }
  // Arguments are sensor id, sensor register and value. The OCI family's firmware upgrader reads
  // sensor registers through this method.
  virtual orvix::Status AP1302SensorRegisterRead(uint16_t, uint16_t, uint16_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status AP1302SensorRegisterWrite(uint16_t, uint16_t, uint16_t) { return orvix::Status::kFailed; }
  virtual orvix::Status GetOSPProfileConfig(std::string&) { return orvix::Status::kFailed; }
  virtual orvix::Status GetOSPProfileFlag(OX_OSP_PROFILE_FLAG&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetOSPProfileFlag(OX_OSP_PROFILE_FLAG) { return orvix::Status::kFailed; }
  virtual orvix::Status GetCurrentGain(uint8_t&) { return orvix::Status::kFailed; }
  // GetCurrentSensorFormat uses this as the I2C slave for the width, height and format reads.
  virtual uint8_t GetISPDeviceAddress() = 0;
  // Each of these three registers is read as two bytes; OCI returns 0x2000, 0x2002 and 0x2012.
  virtual uint16_t GetWidthRegister() = 0;
  virtual uint16_t GetHeightRegister() = 0;
  virtual uint16_t GetFormatRegister() = 0;
  virtual orvix::Status GetCurrentExposure(uint32_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status GetMaxFPS(uint8_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetMaxFPS(uint8_t) { return orvix::Status::kFailed; }
  virtual orvix::Status GetThroughPut(uint16_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetThroughPut(uint16_t) { return orvix::Status::kFailed; }
  // Integer getters return the value and a flag; GetISPImageProcessing passes both through
  // unchanged.
  virtual orvix::Status GetExposureMode(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetExposureMode(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetExposure(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetExposure(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetExposureMinimum(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetExposureMinimum(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetExposureMaximum(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetExposureMaximum(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetGain(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetGain(int) { return orvix::Status::kFailed; }
  // Double-valued features reach public callers through ToPublic and the property's scale.
  virtual orvix::Status GetBacklightCompensation(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetBacklightCompensation(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetWhiteBalanceMode(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetWhiteBalanceMode(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetWhiteBalanceTemperature(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetWhiteBalanceTemperature(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetBrightness(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetBrightness(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetGamma(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetGamma(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetSaturation(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetSaturation(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetContrast(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetContrast(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetSharpness(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetSharpness(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetDenoise(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetDenoise(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetDigitalZoom(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetDigitalZoom(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetPan(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetPan(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetTilt(double&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetTilt(double) { return orvix::Status::kFailed; }
  virtual orvix::Status GetSpecialEffects(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetSpecialEffects(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetFlip(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetFlip(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetJPEGQuality(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetJPEGQuality(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetFlickMode(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetFlickMode(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GetTimestamp(float&) { return orvix::Status::kFailed; }
  virtual orvix::Status ResetTimestamp() { return orvix::Status::kFailed; }
  virtual orvix::Status GetFrameCount(uint8_t&) { return orvix::Status::kFailed; }
  virtual orvix::Status ResetFrameCount() { return orvix::Status::kFailed; }
  virtual orvix::Status GetReservedProperty(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SetReservedProperty(int) { return orvix::Status::kFailed; }
  // SetISPImageProcessingDefault resets the eHDR properties only on products "0821" and "0822".
  virtual orvix::Status GeteHDRMode(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SeteHDRMode(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GeteHDRMinimum(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SeteHDRMinimum(int) { return orvix::Status::kFailed; }
  virtual orvix::Status GeteHDRMaximum(int&, int&) { return orvix::Status::kFailed; }
  virtual orvix::Status SeteHDRMaximum(int) { return orvix::Status::kFailed; }
  virtual orvix::Status ExportSensorConfig(std::string) { return orvix::Status::kFailed; }
  virtual orvix::Status GetMCUType(OX_MCU_TYPE&) { return orvix::Status::kFailed; }

  // The ISP image-property layer.
  orvix::Status GetISPImageProcessing(int property, int& value, int& flag);
  // value is in public integer units; double properties are divided by the table scale before the
  // setter runs.
  orvix::Status SetISPImageProcessing(int property, int value);
  // All four outputs are multiplied by the table scale; the flip and exposure-limit defaults are
  // then replaced by the live values.
  orvix::Status GetISPImageProcessingRange(int property, int& min, int& max, int& step, int& defaultValue);
  // Always returns kOk; each per-property failure is only logged.
  orvix::Status SetISPImageProcessingDefault();
  // max comes before min in the argument list, the reverse of most range calls.
  orvix::Status GetISPExposureRange(std::string cameraName, int& max, int& min);
  // Fails, leaving all outputs untouched, if any of the three I2C reads fails.
  orvix::Status GetCurrentSensorFormat(int& width, int& height, std::string& format);

  // The profile document loaded for this camera.
  ProfileDocumentHolder& ProfileDocument() { return profileDocument_; }

 protected:
  // Returns the constructor value, unlike the virtual GetISPDeviceAddress.
  uint8_t IspDeviceAddress() const { return ispDeviceAddress_; }
  uint8_t HeaderDeviceAddress() const { return headerDeviceAddress_; }
  // Called by OxOrvixUVCCamera::Open with the flip read from the camera.
  void SetDefaultFlip(int flip) { defaultFlip_ = flip; }

 private:
  const uint8_t ispDeviceAddress_;
  const uint8_t headerDeviceAddress_;
  // Stays 0 until Open manages to read the camera's flip.
  int defaultFlip_ = 0;
  // Must be declared before profileDocument_, which is built from it; members initialize in
  // declaration order.
  CameraProfileTarget profileTarget_{*this};
  ProfileDocumentHolder profileDocument_{profileTarget_};
};
