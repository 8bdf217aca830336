#include "camera/ox_orvix_uvc_camera.h"

#include "common/logger.h"

namespace {
constexpr uint8_t kSelectorProgramMode = 2;
constexpr uint8_t kSelectorResetUvc = 3;
}  // namespace

OxOrvixUVCCamera::OxOrvixUVCCamera(CameraDeviceInfo info, uint16_t headerRegister, uint8_t ispDeviceAddress,
                                   uint8_t headerDeviceAddress)
    : OxOrvixCamera(std::move(info), ispDeviceAddress, headerDeviceAddress), headerRegister_(headerRegister) {}

bool OxOrvixUVCCamera::SetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length) {
  CameraControl* control = Control();
  return control && control->SetExtensionUnit({kExtensionUnitNode, selector, kUvcSetCur, length, data}) == 0;
}

bool OxOrvixUVCCamera::GetExtensionUnit(uint8_t selector, uint8_t* data, uint16_t length) {
  CameraControl* control = Control();
  return control && control->GetExtensionUnit({kExtensionUnitNode, selector, kUvcGetCur, length, data}) == 0;
}

int OxOrvixUVCCamera::ResetUVC() {
  uint8_t command = 0x01;
  if (!SetExtensionUnit(kSelectorResetUvc, &command, 1)) {
    orvix::logging::Current()->error("UVC: Reset UVC Fail");
    return -1;
  }
  return 0;
}

int OxOrvixUVCCamera::GotoFX3ProgramMode() {
  uint8_t command = 0x01;
  return SetExtensionUnit(kSelectorProgramMode, &command, 1) ? 0 : -1;
}
