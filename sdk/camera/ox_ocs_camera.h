// The micro-controller family (PAXS): MCU at 0x48 holding the header at 0x4000. Features live in
// the MCU's register block, reached with generic I2C transfers; eHDR goes through the AP1302
// register window that the MCU relays.
#pragma once

#include <string>
#include <vector>

#include "camera/ox_orvix_uvc_camera.h"
#include "firmware/ox_paxs_firmware_upgrade.h"
#include "profile/paxs_osp_profile.h"

class OxOCSCamera : public OxOrvixUVCCamera {
 public:
  OxOCSCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device);

  // USB product IDs (four lowercase hexadecimal digits) of the models with eHDR.
  static const std::vector<std::string>& EhdrProductIds();

  orvix::Status GetPAXSFirmwareVersion(std::string& version) override;
  orvix::Status GetMCUType(OX_MCU_TYPE& type) override;
  orvix::Status SetMCUBootMode(uint8_t mode) override;
  orvix::Status CheckProduct(std::string& productName, std::string& colorType) override {
    return orvix::FromResult(sensorFirmware_.CheckProduct(productName, colorType));
  }
  orvix::Status CleanSensorFW() override { return orvix::FromResult(sensorFirmware_.CleanSensorFW()); }
  orvix::Status UpgradeSensorFW(std::string path, std::function<void(int)> progress) override {
    return orvix::FromResult(sensorFirmware_.UpgradeSensorFW(path, progress));
  }

  orvix::Status SetMaxFPS(uint8_t fps) override;
  orvix::Status SetExposureMode(int mode) override;

  // The on-camera profile and the configuration snapshot.
  orvix::Status GetOSPProfileConfig(std::string& config) override;
  orvix::Status GetOSPProfileFlag(OX_OSP_PROFILE_FLAG& flag) override;
  orvix::Status SetOSPProfileFlag(OX_OSP_PROFILE_FLAG flag) override;
  orvix::Status ExportSensorConfig(std::string path) override;

 protected:
  const FamilyFeatures& Features() const override;
  std::string_view ClassName() const override { return "OxOCSCamera"; }
  bool SupportsEhdr() const override;

 private:
  OxPAXSFirmwareUpgrade sensorFirmware_{Port()};
  PAXSOSPProfile ospProfile_{Port(), Info().interfaceType, [this](std::vector<OxFormat>& formats) { return GetFormatList(formats); }};
};
