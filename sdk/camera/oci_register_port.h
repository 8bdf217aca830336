// The ISP family's port: the AP1302 through the bridge's register window (selector 5).
#pragma once

#include "camera/bridge_register_port.h"

class OciRegisterPort : public BridgeRegisterPort {
 public:
  using BridgeRegisterPort::BridgeRegisterPort;

  orvix::Status AP1302Read(uint16_t reg, uint16_t& value) override;
  orvix::Status AP1302Write(uint16_t reg, uint16_t value) override;
};
