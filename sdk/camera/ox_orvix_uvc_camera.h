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

// Every feature slot looks up its entry in the pure virtual Features() table on each call, so one
// class body serves both families. Register access goes through port_, which the factory builds
// from an ExtensionUnitTransport, and ap1302_ talks through that same port.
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

  orvix::Status GetUSBFirmwareVersion(std::string& version) override;
  // The features file passes regLen 2 with a 16-bit register address and dataLen 2 for one word,
  // taking data[0] as the high byte; the timestamp read asks for eight data bytes.
  orvix::Status GenericI2CRead(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                               uint8_t* data) override;
  orvix::Status GenericI2CWrite(uint8_t slvAddr, uint8_t regLen, uint16_t regAddr, uint16_t dataLen,
                                const uint8_t* data) override;
  orvix::Status GetHeaderVersion(uint8_t& version) override;
  orvix::Status GetBootdataHeaderV2(std::unique_ptr<OxHeaderV2>& header) override;
  orvix::Status GetBootdataHeaderV3(std::unique_ptr<OxHeaderV3>& header) override;
  // This is the register-window path of ReadWord and WriteWord: a WordRegister whose path is
  // kWindow is read or written here instead of through GenericI2CRead or GenericI2CWrite at the
  // ISP address.
  orvix::Status AP1302I2CRead(uint16_t address, uint16_t& value) override;
  orvix::Status AP1302I2CWrite(uint16_t address, uint16_t value) override;
  orvix::Status GetSensorUniqueID(std::string& uid) override;
  orvix::Status AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value) override;
  orvix::Status AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value) override;

  // The ISP address is the target of every direct, non-window register access in the features
  // file, including the eight-byte timestamp read.
  uint8_t GetISPDeviceAddress() override { return IspDeviceAddress(); }
  uint16_t GetWidthRegister() override { return 0x3100; }
  uint16_t GetHeightRegister() override { return 0x3102; }
  uint16_t GetFormatRegister() override { return 0x3104; }

  orvix::Status ResetUVC();
  orvix::Status GotoFX3ProgramMode();
  orvix::Status SetISPReset(uint8_t level);

  // Features both families implement from their tables.
  orvix::Status GetCurrentGain(uint8_t& gain) override;
  orvix::Status GetCurrentExposure(uint32_t& exposure) override;
  orvix::Status GetMaxFPS(uint8_t& fps) override;
  orvix::Status GetThroughPut(uint16_t& throughput) override;
  orvix::Status SetThroughPut(uint16_t throughput) override;
  orvix::Status GetExposureMode(int& mode, int& flag) override;
  orvix::Status GetExposure(int& microseconds, int& flag) override;
  orvix::Status SetExposure(int microseconds) override;
  orvix::Status GetExposureMinimum(int& microseconds, int& flag) override;
  orvix::Status SetExposureMinimum(int microseconds) override;
  orvix::Status GetExposureMaximum(int& microseconds, int& flag) override;
  orvix::Status SetExposureMaximum(int microseconds) override;
  orvix::Status GetGain(int& gain, int& flag) override;
  orvix::Status SetGain(int gain) override;
  orvix::Status GetBacklightCompensation(double& value, int& flag) override;
  orvix::Status SetBacklightCompensation(double value) override;
  orvix::Status GetWhiteBalanceMode(int& mode, int& flag) override;
  orvix::Status SetWhiteBalanceMode(int mode) override;
  orvix::Status GetWhiteBalanceTemperature(int& kelvin, int& flag) override;
  orvix::Status SetWhiteBalanceTemperature(int kelvin) override;
  orvix::Status GetBrightness(double& value, int& flag) override;
  orvix::Status SetBrightness(double value) override;
  orvix::Status GetGamma(double& value, int& flag) override;
  orvix::Status SetGamma(double value) override;
  orvix::Status GetSaturation(double& value, int& flag) override;
  orvix::Status SetSaturation(double value) override;
  orvix::Status GetContrast(double& value, int& flag) override;
  orvix::Status SetContrast(double value) override;
  orvix::Status GetSharpness(double& value, int& flag) override;
  orvix::Status SetSharpness(double value) override;
  orvix::Status GetDenoise(double& value, int& flag) override;
  orvix::Status SetDenoise(double value) override;
  orvix::Status GetDigitalZoom(double& value, int& flag) override;
  orvix::Status SetDigitalZoom(double value) override;
  orvix::Status GetPan(double& value, int& flag) override;
  orvix::Status SetPan(double value) override;
  orvix::Status GetTilt(double& value, int& flag) override;
  orvix::Status SetTilt(double value) override;
  orvix::Status GetSpecialEffects(int& effect, int& flag) override;
  orvix::Status SetSpecialEffects(int effect) override;
  orvix::Status GetFlip(int& flip, int& flag) override;
  orvix::Status SetFlip(int flip) override;
  orvix::Status GetJPEGQuality(int& quality, int& flag) override;
  orvix::Status SetJPEGQuality(int quality) override;
  orvix::Status GetFlickMode(int& mode, int& flag) override;
  orvix::Status SetFlickMode(int mode) override;
  orvix::Status GetTimestamp(float& seconds) override;
  orvix::Status ResetTimestamp() override;
  orvix::Status GetFrameCount(uint8_t& count) override;
  orvix::Status ResetFrameCount() override;
  // eHDR goes through the AP1302 register window on both families.
  orvix::Status GeteHDRMode(int& mode, int& flag) override;
  orvix::Status SeteHDRMode(int mode) override;
  orvix::Status GeteHDRMinimum(int& value, int& flag) override;
  orvix::Status SeteHDRMinimum(int value) override;
  orvix::Status GeteHDRMaximum(int& value, int& flag) override;
  orvix::Status SeteHDRMaximum(int value) override;

 protected:
  // The family's feature table, its class name for messages and its eHDR products.
  virtual const FamilyFeatures& Features() const = 0;
  // Its text becomes the class part of each "[Class::Method]" log prefix that Site builds.
  virtual std::string_view ClassName() const = 0;
  // EhdrAvailable consults this on every eHDR call; false makes all six eHDR operations fail
  // before any register access.
  virtual bool SupportsEhdr() const = 0;

  uint16_t HeaderRegister() const { return headerRegister_; }
  std::string ProductIdText() const;  // four lowercase hexadecimal digits

  // What protocol and profile code of this camera talk to.
  orvix::RegisterPort& Port() { return *port_; }

  // The path comes from at.path: the AP1302 window, or a direct two-byte I2C read at the ISP
  // address. When the read fails, value is left as it was.
  orvix::Status ReadWord(WordRegister at, uint16_t& value);
  orvix::Status WriteWord(WordRegister at, uint16_t value);
  // The bounds are the inclusive integer limits of feature.property in the ISP property table.
  // SetInt uses it, and family code may call it too.
  bool InRange(const IntFeature& feature, int value, const CallSite& site);
  // Unlike SetInt, this does no range check. It maps an index through the feature's code list,
  // then checks only that the result fits the width of the field's mask.
  orvix::Status WriteInt(const IntFeature& feature, int value);
  // The int that is read is cast to Narrow without a range check, so it wraps: 300 read into a
  // uint8_t becomes 44. On failure, value is left unchanged.
  template <class Narrow>
  orvix::Status GetNarrow(const IntFeature& feature, Narrow& value) {
    int read = 0;
    if (!orvix::Ok(GetInt(feature, read))) return orvix::Status::kFailed;
    value = static_cast<Narrow>(read);
    return orvix::Status::kOk;
  }
  // The bridge firmware gate of the auto-gain exposure mode; logs the refusal.
  bool BridgeSupportsAutoGain(const CallSite& site);

 private:
  // The site of a shared operation: named after the family's class.
  CallSite Site(const char* method, int line) const;

  // It reads the high word before the low one and stops at the first failure, leaving value
  // unchanged.
  orvix::Status ReadDword(const DwordFeature& feature, uint32_t& value);
  orvix::Status WriteDword(const DwordFeature& feature, uint32_t value, const CallSite& site);
  orvix::Status GetInt(const IntFeature& feature, int& value);               // a code outside the list leaves `value`
  orvix::Status GetInt(const IntFeature& feature, int& value, int& flag);    // flag 0
  orvix::Status SetInt(const IntFeature& feature, int value, const CallSite& site);
  // flag becomes 1 when "the mode's index equals rule.index" agrees with rule.whenEqual, and 0
  // otherwise. A failed mode read fails the call only when rule.modeRequired is set.
  orvix::Status ModeFlag(const IntFeature& mode, AutoRule rule, int& flag);
  // There are two overloads: one for a single-word field and one for a value split over a high and
  // a low word.
  orvix::Status GetGoverned(const IntFeature& feature, const IntFeature& mode, AutoRule rule, int& value, int& flag);
  orvix::Status GetGoverned(const DwordFeature& feature, const IntFeature& mode, AutoRule rule, int& value, int& flag);
  orvix::Status GetReal(const RealFeature& feature, double& value, int& flag);
  orvix::Status SetReal(const RealFeature& feature, double value, const CallSite& site);
  orvix::Status SetDword(const DwordFeature& feature, int value, const CallSite& site);
  // The counter picks both the reset bit and the wording of the standby error in ResetCounter.
  enum class Counter { kTimestamp, kFrameCount };
  orvix::Status ResetCounter(Counter counter, const CallSite& site);
  // The limit picks one three-bit field of the shared limits word: bits 2..0 or bits 5..3.
  enum class EhdrLimit { kMinimum, kMaximum };
  bool EhdrAvailable(const char* what, const CallSite& site) const;
  orvix::Status GetEhdrLimit(EhdrLimit limit, int& value, int& flag, const CallSite& site);
  orvix::Status SetEhdrLimit(EhdrLimit limit, int value, const CallSite& site);

  const uint16_t headerRegister_;
  // The lambda calls Control() at each use, so the transport gets whatever Control() returns at
  // that moment rather than a value captured at construction.
  ExtensionUnitTransport transport_{[this] { return Control(); }};
  std::unique_ptr<BridgeRegisterPort> port_;
  // This is initialized from *port_ in declaration order. port_ is declared above it, so it must
  // already hold a port here, which means it has to be set in the constructor's initializer list,
  // not in its body.
  OxAP1302 ap1302_{*port_};
};
