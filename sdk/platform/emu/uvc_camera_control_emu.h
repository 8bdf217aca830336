// Control backend over an emulated camera: UVC class requests, as a host's UVC driver makes them.
#pragma once

#include <memory>

#include "camemu/camera.h"
#include "platform/uvc_camera_control.h"

class UVCCameraControlEmu : public UVCCameraControl {
 public:
  using UVCCameraControl::UVCCameraControl;

  // The streamer hands over the device after each (re)initialisation, before the control is
  // shared or while it holds the control's mutex.
  void SetVideoSource(std::shared_ptr<camemu::Camera> camera);

 protected:
  bool HasVideoSource() const override { return camera_ != nullptr; }
  PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                       uint16_t length) override;
  PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags) override;
  PlatformStatus SetProperty(PropertySet set, long property, long value, long flags) override;
  PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def,
                          long& caps) override;

 private:
  std::shared_ptr<camemu::Camera> camera_;
};
