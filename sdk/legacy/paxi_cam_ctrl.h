// The control object of the ISP family: controls are AP1302 registers reached through the
// bridge's register window; the bootdata lives in the EEPROM at 0x54/0x55.
#pragma once

#include "legacy/cam_ctrl.h"

class PaxiCamCtrl : public CamCtrl {
 public:
  static constexpr uint8_t kDeviceAddress = 0x3D;
  static constexpr uint8_t kBootdataDeviceAddress = 0x54;

  PaxiCamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port);

  int GetUniqueSensorID(char* id33) override;
  int DumpBootdata() override;
  int SetMaxFPS(uint8_t fps) override;
  int SetAutoExposureMode(int mode) override;
  int GetSensorReg(uint16_t sensorId, uint16_t reg, uint16_t* value) override;
  int SetSensorReg(uint16_t sensorId, uint16_t reg, uint16_t value) override;

 protected:
  int ReadRegister(uint16_t reg, uint16_t& value) override { return UVC_AP1302_I2C_Read(reg, &value); }
  int WriteRegister(uint16_t reg, uint16_t value) override { return UVC_AP1302_I2C_Write(reg, value); }
  const LegacyControlMap& Map() const override;
  uint16_t HeaderRegister() const override { return 0x0000; }
  bool ProfileRecordAt(orvix::HeaderLocation& at) override;
};
