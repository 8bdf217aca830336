// What every control backend does the same way: request-code checks, the missing-source check,
// the mutex and the logging. Backends supply the transfers.
#pragma once

#include "platform/camera_control.h"

enum class PropertySet { ProcAmp, CameraControl };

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
  // Called with the mutex held; values and flags in the units of the API.
  virtual bool HasVideoSource() const = 0;
  virtual PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                               uint16_t length) = 0;
  virtual PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags) = 0;
  virtual PlatformStatus SetProperty(PropertySet set, long property, long value, long flags) = 0;
  virtual PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def,
                                  long& caps) = 0;

 private:
  int ExtensionUnit(bool set, const ExtensionUnitRequest& request);
};
