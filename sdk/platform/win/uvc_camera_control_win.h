// Standard UVC controls through the media source's video-processing-amplifier and camera-control
// interfaces, and the extension unit through kernel streaming's property control.
#pragma once

#include <mfidl.h>

#include "platform/uvc_camera_control.h"
#include "platform/win/com_ptr.h"

class UVCCameraControlWin : public UVCCameraControl {
 public:
  using UVCCameraControl::UVCCameraControl;

  // The media source of the streamer's last (re)initialisation; null drops it.
  void SetVideoSource(ComPtr<IMFMediaSource> source);

 protected:
  bool HasVideoSource() const override { return static_cast<bool>(source_); }
  PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                       uint16_t length) override;
  PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags) override;
  PlatformStatus SetProperty(PropertySet set, long property, long value, long flags) override;
  PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def,
                          long& caps) override;

 private:
  ComPtr<IMFMediaSource> source_;
};

// The property set of the cameras' vendor extension unit.
inline constexpr GUID kExtensionUnitPropertySet = {
    0x6FF33D97, 0x7A1F, 0x4C0D, {0xB2, 0xD2, 0x59, 0xFB, 0x17, 0x89, 0x64, 0xC5}};
