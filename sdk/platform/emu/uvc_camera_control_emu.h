// Control backend over an emulated camera: UVC class requests, as a host's UVC driver makes them.
#pragma once

#include <memory>

#include "camemu/camera.h"
#include "platform/uvc_separate_mode_control.h"

class UVCCameraControlEmu : public UVCSeparateModeControl {
 public:
  using UVCSeparateModeControl::UVCSeparateModeControl;

  // The streamer hands over the device after each (re)initialisation, before the control is
  // shared or while it holds the control's mutex.
  void SetVideoSource(std::shared_ptr<camemu::Camera> camera);

 protected:
  bool HasVideoSource() const override { return camera_ != nullptr; }
  PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                       uint16_t length) override;
  std::optional<AutoKind> FindControl(PropertySet set, long property) const override;
  PlatformStatus ReadValue(PropertySet set, long property, long& value) override;
  PlatformStatus WriteValue(PropertySet set, long property, long value) override;
  PlatformStatus ReadRange(PropertySet set, long property, long& min, long& max, long& step, long& def) override;
  bool HasModeControl(PropertySet set, long property) override;
  PlatformStatus ReadMode(PropertySet set, long property, AutoMode& mode) override;
  PlatformStatus WriteMode(PropertySet set, long property, AutoMode mode) override;
  bool OffersAperturePriority(PropertySet set, long property) override;

 private:
  // One byte of the property's mode control.
  camemu::Status ModeRequest(PropertySet set, long property, uint8_t request, uint8_t& byte);

  std::shared_ptr<camemu::Camera> camera_;
};
