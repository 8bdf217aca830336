// The control object of the micro-controller family: controls are 16-bit big-endian registers of
// the micro-controller at 0x48, which also holds the bootdata header at 0x4000.
#pragma once

#include "legacy/cam_ctrl.h"

class PaxsCamCtrl : public CamCtrl {
 public:
  static constexpr uint8_t kDeviceAddress = 0x48;
  static constexpr uint8_t kBootdataDeviceAddress = 0x48;

  PaxsCamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port);

  int GetPAXSFirmwareVersion(char* version16) override;
  int GetBootdataHeader(void*) override { return -1; }
  int SetAutoExposureMode(int mode) override;

 protected:
  int ReadRegister(uint16_t reg, uint16_t& value) override;
  int WriteRegister(uint16_t reg, uint16_t value) override;
  const LegacyControlMap& Map() const override;
  uint16_t HeaderRegister() const override { return 0x4000; }
  bool ProfileRecordAt(orvix::HeaderLocation& at) override;

 private:
  bool McuVersion(uint8_t (&bytes)[4]);
};
