// The control object of a legacy camera: everything beyond the standard UVC controls, over the
// camera's register port. One interface for both families; the families differ in where their
// controls live (LegacyControlMap) and in a few operations they override.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camera/ox_orvix_uvc_camera.h"
#include "legacy/legacy_control_map.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "protocol/register_port.h"

class CamCtrl {
 public:
  // `port` is `camera` seen as its register port.
  CamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port, uint8_t deviceAddress,
          uint8_t bootdataDeviceAddress);
  virtual ~CamCtrl();
  CamCtrl(const CamCtrl&) = delete;
  CamCtrl& operator=(const CamCtrl&) = delete;

  // One extension-unit request: SET_CUR sends `data`, GET_CUR fills it.
  int SetGetExtensionUnit(bool set, uint8_t selector, uint8_t* data, uint16_t length);
  int GenI2CRead(uint8_t device, uint8_t regWidth, uint32_t reg, uint16_t length, uint8_t* data);
  int GenI2CWrite(uint8_t device, uint8_t regWidth, uint32_t reg, uint16_t length, const uint8_t* data);
  // The bridge firmware's version bytes; logs a failure.
  int ReadBridgeVersion(uint8_t (&bytes)[4]);
  OxOrvixUVCCamera& Camera() { return *camera_; }

  // Slots 0..70 in order.
  virtual int GetPAXSFirmwareVersion(char*) { return -1; }
  virtual int GetBootdataHeader(void* header144);
  virtual int GetBootdataHeaderV3(void* header125);
  virtual int CheckHeaderVer();
  virtual int GetUniqueSensorID(char* id33);
  virtual int ClearISPBootdata();
  virtual int DownloadBootdata(const char* path);
  virtual int DumpBootdata() { return -1; }
  virtual int GetOSPProfile(OzOSPProfile* profile);
  virtual int SetOSPProfile(OzOSPProfile profile);
  virtual int CheckOSPProfile();
  virtual int UVC_AP1302_I2C_Read(uint16_t reg, uint16_t* value);
  virtual int UVC_AP1302_I2C_Write(uint16_t reg, uint16_t value);
  virtual int GetOSPProfileConfig(std::string& config);
  virtual int SetOSPProfileConfig(const std::string& config);
  virtual int GetThroughPut(uint16_t* value);
  virtual int SetThroughPut(uint16_t value);
  virtual int GetMaxFPS(uint8_t* value);
  virtual int SetMaxFPS(uint8_t value);
  virtual int GetAutoExposureMode(int* value);
  virtual int SetAutoExposureMode(int mode) = 0;
  virtual int GetExposureTime(uint32_t* value);
  virtual int SetExposureTime(uint32_t microseconds);
  virtual int GetExposureGain(uint8_t* value);
  virtual int SetExposureGain(uint8_t gain);
  virtual int GetExposureMinimum(int* value);
  virtual int SetExposureMinimum(int microseconds);
  virtual int GetExposureMaximum(int* value);
  virtual int SetExposureMaximum(int microseconds);
  virtual int GetCurrentExposureTime(uint32_t* value);
  virtual int GetCurrentExposureGain(uint8_t* value);
  virtual int GetBacklightCompensation(double* value);
  virtual int SetBacklightCompensation(double value);
  virtual int GetAutoWhiteBalanceMode(int* value);
  virtual int SetAutoWhiteBalanceMode(int value);
  virtual int GetTemperature(uint16_t* value);
  virtual int SetTemperature(uint16_t kelvin);
  virtual int GetWhiteBalanceQx(double* value);
  virtual int SetWhiteBalanceQx(double value);
  virtual int GetWhiteBalanceQy(double* value);
  virtual int SetWhiteBalanceQy(double value);
  virtual int GetBrightness(double* value);
  virtual int SetBrightness(double value);
  virtual int GetGamma(double* value);
  virtual int SetGamma(double value);
  virtual int GetSaturation(double* value);
  virtual int SetSaturation(double value);
  virtual int GetContrast(double* value);
  virtual int SetContrast(double value);
  virtual int GetSharpening(double* value);
  virtual int SetSharpening(double value);
  virtual int GetDenoise(double* value);
  virtual int SetDenoise(double value);
  virtual int GetFlipMode(int* value);
  virtual int SetFlipMode(int value);
  virtual int GetEffectMode(int* value);
  virtual int SetEffectMode(int value);
  virtual int GetDigitalZoomType(int* value);
  virtual int SetDigitalZoomType(int value);
  virtual int GetDigitalZoomTarget(double* value);
  virtual int SetDigitalZoomTarget(double value);
  virtual int GetDigitalZoom_CT_X(double* value);
  virtual int SetDigitalZoom_CT_X(double value);
  virtual int GetDigitalZoom_CT_Y(double* value);
  virtual int SetDigitalZoom_CT_Y(double value);
  virtual int GetFlickMode(int* value);
  virtual int SetFlickMode(int value);
  virtual int GetJpegQual(uint8_t* value);
  virtual int SetJpegQual(uint8_t value);
  virtual int GetISPTestPattern(unsigned* value);
  virtual int SetISPTestPattern(unsigned pattern);

  // Sensor registers behind the AP1302 (the ISP family; -1 elsewhere).
  virtual int GetSensorReg(uint16_t, uint16_t, uint16_t*) { return -1; }
  virtual int SetSensorReg(uint16_t, uint16_t, uint16_t) { return -1; }

 protected:
  // The family's 16-bit control registers.
  virtual int ReadRegister(uint16_t reg, uint16_t& value) = 0;
  virtual int WriteRegister(uint16_t reg, uint16_t value) = 0;
  virtual const LegacyControlMap& Map() const = 0;
  // Where the header sits in the bootdata device.
  virtual uint16_t HeaderRegister() const = 0;
  // Where the on-camera profile record (its first byte the check byte) sits.
  virtual bool ProfileRecordAt(orvix::HeaderLocation& at) = 0;

  int GetInt(const LegacyInt& control, int& value);
  // Whether the control's field holds `value`; logs the refusal under `caller` when it does not.
  static bool FitsControl(const LegacyInt& control, long long value, const char* caller);
  int SetInt(const LegacyInt& control, int value);
  int GetDword(const LegacyDword& control, uint32_t& value);
  int WriteDword(const LegacyDword& control, uint32_t value);  // 0 when both halves went through
  int GetReal(const LegacyReal& control, double& value);
  int SetReal(const LegacyReal& control, const LegacyRange& range, double value, const char* caller);
  template <class T>
  int GetNarrow(const LegacyInt& control, T* value) {
    int read = 0;
    if (!value || GetInt(control, read) != 0) return -1;
    *value = static_cast<T>(read);
    return 0;
  }
  template <class T>
  int GetNarrowReal(const LegacyReal& control, T* value) {
    return value ? GetReal(control, *value) : -1;
  }
  // The bridge firmware gate of the auto-gain exposure mode; `strict` fails on a failed read.
  bool BridgeSupportsAutoGain(bool strict, const char* caller);
  // The version-3 header from the camera; false when it cannot be read.
  bool ReadHeaderV3(OxHeaderV3& header);
  // Header version 3 or higher; logs the refusal for `caller`. -1 when the version cannot be read.
  int HeaderHoldsProfile(const char* caller);

  uint8_t DeviceAddress() const { return deviceAddress_; }
  uint8_t BootdataDeviceAddress() const { return bootdataDeviceAddress_; }
  orvix::RegisterPort& Port() { return port_; }

 private:
  std::shared_ptr<OxOrvixUVCCamera> camera_;
  orvix::RegisterPort& port_;
  const uint8_t deviceAddress_;
  const uint8_t bootdataDeviceAddress_;
};
