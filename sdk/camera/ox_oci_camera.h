// The ISP-based family (PAXI): AP1302 at 0x3D, bootdata EEPROM at 0x54.
#pragma once

#include "camera/ox_orvix_uvc_camera.h"

class OxOCICamera : public OxOrvixUVCCamera {
 public:
  explicit OxOCICamera(CameraDeviceInfo info);

  uint16_t GetWidthRegister() override { return 0x2000; }
  uint16_t GetHeightRegister() override { return 0x2002; }
  uint16_t GetFormatRegister() override { return 0x2012; }
};
