// What every control backend does the same way: request-code checks, the missing-source check,
// the mutex, the logging, and the rules of automatic and manual modes. Backends supply the
// transfers.
#pragma once

#include <optional>

#include "platform/camera_control.h"

enum class PropertySet { ProcAmp, CameraControl };

// The control that switches a standard control between the device's choice and the user's.
enum class AutoKind {
  None,      // the control has no automatic mode
  Flag,      // on or off
  Exposure,  // the exposure mode: manual, automatic, shutter or aperture priority
};

enum class AutoMode { Manual, Automatic, ShutterPriority, AperturePriority };

class UVCCameraControl : public CameraControl {
 public:
  using CameraControl::CameraControl;

  int SetExtensionUnit(ExtensionUnitRequest request) final;
  int GetExtensionUnit(ExtensionUnitRequest request) final;
  long GetProcAmpProperty(long property, long& value, long& flags) final;
  long GetCameraControlProperty(long property, long& value, long& flags) final;
  long SetCameraControlProperty(long property, long value, long flags) final;
  long SetProcAmpProperty(long property, long value, long flags) final;
  long GetCameraControlRange(long property, long& min, long& max, long& step, long& def, long& caps) final;
  long GetProcAmpRange(long property, long& min, long& max, long& step, long& def, long& caps) final;

 protected:
  // Called with the mutex held; values in the units of the API.
  virtual bool HasVideoSource() const = 0;
  virtual PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                               uint16_t length) = 0;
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

 private:
  int ExtensionUnit(bool set, const ExtensionUnitRequest& request);
  PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags);
  PlatformStatus SetProperty(PropertySet set, long property, long value, long flags);
  PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def, long& caps);
};
