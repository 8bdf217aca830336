// Standard UVC controls through the media source's video-processing-amplifier and camera-control
// interfaces, and the extension unit through kernel streaming's property control.
#pragma once

#include <mfidl.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/uvc_camera_control.h"
#include "platform/win/com_ptr.h"

struct KsPropertyControl;

class UVCCameraControlWin : public UVCCameraControl {
 public:
  using UVCCameraControl::UVCCameraControl;

  // The media source of the streamer's last (re)initialisation; null drops it.
  void SetVideoSource(ComPtr<IMFMediaSource> source);
  // Lets go of the source without releasing it, at the end of the process (ComPtr::Abandon).
  void AbandonVideoSource() { source_.Abandon(); }

 protected:
  bool HasVideoSource() const override { return static_cast<bool>(source_); }
  PlatformStatus TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                       uint16_t length) override;
  PlatformStatus GetProperty(PropertySet set, long property, long& value, long& flags) override;
  PlatformStatus SetProperty(PropertySet set, long property, long value, long flags) override;
  PlatformStatus GetRange(PropertySet set, long property, long& min, long& max, long& step, long& def,
                          long& caps) override;

 private:
  // The topology node that carries the extension unit's property set; looked up once per source.
  ULONG ExtensionNode(uint8_t unit);
  // The device's payload length for `selector` (asked once per source), 0 when it does not say.
  uint16_t DeviceLength(KsPropertyControl* control, ULONG node, uint8_t selector);

  ComPtr<IMFMediaSource> source_;
  std::optional<ULONG> extensionNode_;
  std::array<std::optional<uint16_t>, 256> deviceLengths_{};
  std::vector<uint8_t> resized_;  // a payload whose length the device sees differently
};

// The property set of the cameras' vendor extension unit.
inline constexpr GUID kExtensionUnitPropertySet = {
    0x6FF33D97, 0x7A1F, 0x4C0D, {0xB2, 0xD2, 0x59, 0xFB, 0x17, 0x89, 0x64, 0xC5}};
