// The rules of automatic and manual modes for backends whose automatic mode is a control of its
// own beside the value (V4L2, the emulator's UVC requests). Platforms whose property interfaces
// take the mode as a flag with the value pass both straight through instead.
#pragma once

#include <optional>

#include "platform/uvc_camera_control.h"

// The control that switches a standard control between the device's choice and the user's.
enum class AutoKind {
  None,      // the control has no automatic mode
  Flag,      // on or off
  Exposure,  // the exposure mode: manual, automatic, shutter or aperture priority
};

enum class AutoMode { Manual, Automatic, ShutterPriority, AperturePriority };

class UVCSeparateModeControl : public UVCCameraControl {
 public:
  using UVCCameraControl::UVCCameraControl;

 protected:
  PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags) final;
  PlatformStatus SetProperty(PropertySet set, long property, long value, long flags) final;
  PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def,
                          long& caps) final;

  // Called with the mutex held; values in the units of the API.
  // The automatic companion of a property; empty when the backend has no control for the property.
  virtual std::optional<AutoKind> FindControl(PropertySet set, long property) const = 0;
  virtual PlatformStatus ReadValue(PropertySet set, long property, long& value) = 0;
  virtual PlatformStatus WriteValue(PropertySet set, long property, long value) = 0;
  virtual PlatformStatus ReadRange(PropertySet set, long property, long& min, long& max, long& step,
                                   long& def) = 0;
  // The companion of a property whose kind is not AutoKind::None.
  virtual bool HasModeControl(PropertySet set, long property) = 0;
  virtual PlatformStatus ReadMode(PropertySet set, long property, AutoMode& mode) = 0;
  virtual PlatformStatus WriteMode(PropertySet set, long property, AutoMode mode) = 0;
  virtual bool OffersAperturePriority(PropertySet set, long property) = 0;
};
