// The own cameras whose features travel over the FX3 bridge's UVC extension unit: bridge
// firmware version, generic I2C transfers to the devices behind the bridge, one-byte commands;
// and the image features both families implement alike from their FamilyFeatures tables
// (ox_orvix_uvc_camera_features.cpp). A family adds its register-window form, its table and
// what it does differently.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "camera/bridge_register_port.h"
#include "camera/extension_unit_transport.h"
#include "camera/feature_registers.h"
#include "camera/ox_orvix_camera.h"
#include "common/logger.h"
#include "protocol/ox_ap1302.h"

class OxOrvixUVCCamera : public OxOrvixCamera {
 public:
  // The family's register port over the camera's transport.
  using PortFactory = std::function<std::unique_ptr<BridgeRegisterPort>(
      ExtensionUnitTransport&, orvix::HeaderLocation, std::string displayName)>;

  OxOrvixUVCCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device, uint16_t headerRegister, uint8_t ispDeviceAddress,
                   uint8_t headerDeviceAddress, const PortFactory& makePort);

  // Generic open, then the bridge firmware version (it decides the I2C payload size) and the
  // flip the camera starts with.
  int Open() override;

  int GetUSBFirmwareVersion(std::string& version) override;
  int GenericI2CRead(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen, uint8_t* data) override;
  int GenericI2CWrite(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                      const uint8_t* data) override;
  int GetHeaderVersion(uint8_t& version) override;
  int GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) override;
  int GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override;
  int AP1302I2CRead(uint16_t address, uint16_t& value) override;
  int AP1302I2CWrite(uint16_t address, uint16_t value) override;
  int GetSensorUniqueID(std::string& uid) override;
  int AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value) override;
  int AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value) override;

  uint8_t GetISPDeviceAddress() override { return IspDeviceAddress(); }
  uint16_t GetWidthRegister() override { return 0x3100; }
  uint16_t GetHeightRegister() override { return 0x3102; }
  uint16_t GetFormatRegister() override { return 0x3104; }

  int ResetUVC();
  int GotoFX3ProgramMode();
  int SetISPReset(uint8_t level);

  // Features both families implement from their tables.
  int GetCurrentGain(uint8_t& gain) override;
  int GetCurrentExposure(uint32_t& exposure) override;
  int GetMaxFPS(uint8_t& fps) override;
  int GetThroughPut(uint16_t& throughput) override;
  int SetThroughPut(uint16_t throughput) override;
  int GetExposureMode(int& mode, int& flag) override;
  int GetExposure(int& microseconds, int& flag) override;
  int SetExposure(int microseconds) override;
  int GetExposureMinimum(int& microseconds, int& flag) override;
  int SetExposureMinimum(int microseconds) override;
  int GetExposureMaximum(int& microseconds, int& flag) override;
  int SetExposureMaximum(int microseconds) override;
  int GetGain(int& gain, int& flag) override;
  int SetGain(int gain) override;
  int GetBacklightCompensation(double& value, int& flag) override;
  int SetBacklightCompensation(double value) override;
  int GetWhiteBalanceMode(int& mode, int& flag) override;
  int SetWhiteBalanceMode(int mode) override;
  int GetWhiteBalanceTemperature(int& kelvin, int& flag) override;
  int SetWhiteBalanceTemperature(int kelvin) override;
  int GetBrightness(double& value, int& flag) override;
  int SetBrightness(double value) override;
  int GetGamma(double& value, int& flag) override;
  int SetGamma(double value) override;
  int GetSaturation(double& value, int& flag) override;
  int SetSaturation(double value) override;
  int GetContrast(double& value, int& flag) override;
  int SetContrast(double value) override;
  int GetSharpness(double& value, int& flag) override;
  int SetSharpness(double value) override;
  int GetDenoise(double& value, int& flag) override;
  int SetDenoise(double value) override;
  int GetDigitalZoom(double& value, int& flag) override;
  int SetDigitalZoom(double value) override;
  int GetPan(double& value, int& flag) override;
  int SetPan(double value) override;
  int GetTilt(double& value, int& flag) override;
  int SetTilt(double value) override;
  int GetSpecialEffects(int& effect, int& flag) override;
  int SetSpecialEffects(int effect) override;
  int GetFlip(int& flip, int& flag) override;
  int SetFlip(int flip) override;
  int GetJPEGQuality(int& quality, int& flag) override;
  int SetJPEGQuality(int quality) override;
  int GetFlickMode(int& mode, int& flag) override;
  int SetFlickMode(int mode) override;
  int GetTimestamp(float& seconds) override;
  int ResetTimestamp() override;
  int GetFrameCount(uint8_t& count) override;
  int ResetFrameCount() override;
  // eHDR goes through the AP1302 register window on both families.
  int GeteHDRMode(int& mode, int& flag) override;
  int SeteHDRMode(int mode) override;
  int GeteHDRMinimum(int& value, int& flag) override;
  int SeteHDRMinimum(int value) override;
  int GeteHDRMaximum(int& value, int& flag) override;
  int SeteHDRMaximum(int value) override;

 protected:
  // The family's feature table, its class name for messages and its eHDR products.
  virtual const FamilyFeatures& Features() const = 0;
  virtual std::string_view ClassName() const = 0;
  virtual bool SupportsEhdr() const = 0;

  uint16_t HeaderRegister() const { return headerRegister_; }
  std::string ProductIdText() const;  // four lowercase hexadecimal digits

  // What protocol and profile code of this camera talk to.
  orvix::RegisterPort& Port() { return *port_; }

  int ReadWord(WordRegister at, uint16_t& value);
  int WriteWord(WordRegister at, uint16_t value);
  bool InRange(const IntFeature& feature, int value, const CallSite& site);
  int WriteInt(const IntFeature& feature, int value);
  template <class Narrow>
  int GetNarrow(const IntFeature& feature, Narrow& value) {
    int read = 0;
    if (GetInt(feature, read) != 0) return -1;
    value = static_cast<Narrow>(read);
    return 0;
  }
  // The bridge firmware gate of the auto-gain exposure mode; logs the refusal.
  bool BridgeSupportsAutoGain(const CallSite& site);

 private:
  // The site of a shared operation: named after the family's class.
  CallSite Site(const char* method, int line) const;

  int ReadDword(const DwordFeature& feature, uint32_t& value);
  void WriteDword(const DwordFeature& feature, uint32_t value);  // results ignored
  int GetInt(const IntFeature& feature, int& value);               // a code outside the list leaves `value`
  int GetInt(const IntFeature& feature, int& value, int& flag);    // flag 0
  int SetInt(const IntFeature& feature, int value, const CallSite& site);
  int ModeFlag(const IntFeature& mode, AutoRule rule, int& flag);
  int GetGoverned(const IntFeature& feature, const IntFeature& mode, AutoRule rule, int& value, int& flag);
  int GetGoverned(const DwordFeature& feature, const IntFeature& mode, AutoRule rule, int& value, int& flag);
  int GetReal(const RealFeature& feature, double& value, int& flag);
  int SetReal(const RealFeature& feature, double value, const CallSite& site);
  int SetDword(const DwordFeature& feature, int value, const CallSite& site);
  enum class Counter { kTimestamp, kFrameCount };
  int ResetCounter(Counter counter, const CallSite& site);
  enum class EhdrLimit { kMinimum, kMaximum };
  bool EhdrAvailable(const char* what, const CallSite& site) const;
  int GetEhdrLimit(EhdrLimit limit, int& value, int& flag, const CallSite& site);
  int SetEhdrLimit(EhdrLimit limit, int value, const CallSite& site);

  const uint16_t headerRegister_;
  ExtensionUnitTransport transport_{[this] { return Control(); }};
  std::unique_ptr<BridgeRegisterPort> port_;
  OxAP1302 ap1302_{*port_};
};
