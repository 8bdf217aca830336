// Control backend over a V4L2 node: standard controls through V4L2 control IDs, the vendor
// extension unit through the UVC driver's control query.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/v4l2_control_map.h"
#include "platform/linux/v4l2_device_handle.h"
#include "platform/uvc_separate_mode_control.h"

class UVCCameraControlV4L2 : public UVCSeparateModeControl {
 public:
  using UVCSeparateModeControl::UVCSeparateModeControl;

  // The streamer hands over the node after each (re)initialisation, before the control is shared
  // or while it holds the control's mutex. `extensionUnit` is the bus unit ID of the vendor
  // extension unit, empty when the device has none. The unit's payload lengths are asked of the
  // device here, once per selector.
  void SetVideoSource(std::shared_ptr<V4L2DeviceHandle> device, std::optional<uint8_t> extensionUnit);

 protected:
  bool HasVideoSource() const override { return device_ != nullptr; }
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
  PlatformStatus ReadControl(uint32_t id, long& value) const;
  PlatformStatus WriteControl(uint32_t id, long value) const;
  bool ControlExists(uint32_t id) const;
  void QueryExtensionLengths();

  std::shared_ptr<V4L2DeviceHandle> device_;
  std::optional<uint8_t> extensionUnit_;
  // The device's own payload length per selector (GET_LEN); 0 where it did not answer. The driver
  // refuses a transfer of any other length, whatever length the caller expects.
  std::array<uint16_t, 256> extensionLengths_{};
  std::vector<uint8_t> resized_;  // a transfer whose length the device sees differently
};
