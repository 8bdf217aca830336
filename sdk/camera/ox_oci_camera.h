// The ISP-based family (PAXI): AP1302 at 0x3D, bootdata EEPROM at 0x54. Features live in AP1302
// registers, reached through the extension unit's register window (selector 5) and, for the
// exposure limits and the timestamp, generic I2C transfers to the AP1302.
#pragma once

#include "camera/ox_orvix_uvc_camera.h"
#include "firmware/ox_paxi_firmware_upgrade.h"
#include "profile/paxi_osp_profile.h"

class OxOCICamera : public OxOrvixUVCCamera {
 public:
  OxOCICamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device);

  orvix::Status CheckProduct(std::string& productName, std::string& colorType) override;
  orvix::Status CleanSensorFW() override { return orvix::FromResult(sensorFirmware_.CleanSensorFW()); }
  orvix::Status UpgradeSensorFW(std::string path, std::function<void(int)> progress) override {
    return orvix::FromResult(sensorFirmware_.UpgradeSensorFW(path, progress));
  }

  uint16_t GetWidthRegister() override { return 0x2000; }
  uint16_t GetHeightRegister() override { return 0x2002; }
  uint16_t GetFormatRegister() override { return 0x2012; }

  orvix::Status SetMaxFPS(uint8_t fps) override;
  orvix::Status SetExposureMode(int mode) override;

  // The on-camera profile and the configuration snapshot.
  orvix::Status GetOSPProfileConfig(std::string& config) override;
  orvix::Status GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;
  orvix::Status SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) override;
  orvix::Status ExportSensorConfig(std::string path) override;

 protected:
  const FamilyFeatures& Features() const override;
  std::string_view ClassName() const override { return "OxOCICamera"; }
  bool SupportsEhdr() const override;

 private:
  orvix::Status WriteFramePeriod(uint8_t fps);

  OxPAXIFirmwareUpgrade sensorFirmware_{
      Port(), {[this](uint16_t id, uint16_t reg, uint16_t& value) { return AP1302SensorRegisterRead(id, reg, value); },
               [this](std::string& uid) { return GetSensorUniqueID(uid); }}};
  PAXIOSPProfile ospProfile_{Port(), Info().interfaceType, [this](std::vector<OxFormat>& formats) { return GetFormatList(formats); }};
};
