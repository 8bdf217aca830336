// The own cameras whose features travel over the FX3 bridge's UVC extension unit.
#pragma once

#include "camera/ox_orvix_camera.h"

class OxOrvixUVCCamera : public OxOrvixCamera {
 public:
  OxOrvixUVCCamera(CameraDeviceInfo info, uint16_t headerRegister, uint8_t ispDeviceAddress,
                   uint8_t headerDeviceAddress);

  uint8_t GetISPDeviceAddress() override { return IspDeviceAddress(); }
  uint16_t GetWidthRegister() override { return 0x3100; }
  uint16_t GetHeightRegister() override { return 0x3102; }
  uint16_t GetFormatRegister() override { return 0x3104; }

  int ResetUVC();
  int GotoFX3ProgramMode();

 protected:
  uint16_t HeaderRegister() const { return headerRegister_; }

  // One extension-unit transfer on the camera's control backend; false when it failed or the
  // camera is not open.
  bool SetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length);
  bool GetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length);

 private:
  const uint16_t headerRegister_;
};
