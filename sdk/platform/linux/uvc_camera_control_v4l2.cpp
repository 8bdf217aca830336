#include "platform/linux/uvc_camera_control_v4l2.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

#include "common/logger.h"
#include "common/narrow.h"
#include "platform/extension_payload.h"
#include "platform/linux/uvc_descriptors.h"

namespace {

// The selectors of the bridge firmware's vendor unit.
constexpr uint8_t kFirstSelector = 1;
constexpr uint8_t kLastSelector = 12;

}  // namespace

void UVCCameraControlV4L2::SetVideoSource(std::shared_ptr<V4L2DeviceHandle> device,
                                          std::optional<uint8_t> extensionUnit) {
  device_ = std::move(device);
  extensionUnit_ = extensionUnit;
  QueryExtensionLengths();
}

void UVCCameraControlV4L2::QueryExtensionLengths() {
  extensionLengths_.fill(0);
  if (!device_ || !extensionUnit_) return;
  for (int selector = kFirstSelector; selector <= kLastSelector; ++selector) {
    uint8_t length[2] = {};
    uvc_xu_control_query query{};
    query.unit = *extensionUnit_;
    query.selector = static_cast<uint8_t>(selector);
    query.query = UVC_GET_LEN;
    query.size = sizeof length;
    query.data = length;
    if (device_->Ioctl(UVCIOC_CTRL_QUERY, &query) == 0) {
      extensionLengths_[selector] = static_cast<uint16_t>(length[0] | length[1] << 8);  // little-endian
    }
  }
}

PlatformStatus UVCCameraControlV4L2::TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                                           uint16_t length) {
  // The cameras address the vendor unit by its topology node; on the bus it has its own unit ID.
  if (unit != kExtensionUnitNode) return kStatusFail;
  if (!extensionUnit_) {
    OX_ERROR("{} has no extension unit {}", info_.path, GuidText(kOrvixExtensionUnitGuid));
    return kStatusFail;
  }
  if (!data && length) return kStatusFail;
  const ExtensionPayload payload(set, data, length, extensionLengths_[selector], resized_);
  if (payload.Resized()) {
    OX_DEBUG("{}: extension unit selector {} takes {} bytes, not {}", info_.path, selector, payload.Length(), length);
  }
  uvc_xu_control_query query{};
  query.unit = *extensionUnit_;
  query.selector = selector;
  query.query = set ? UVC_SET_CUR : UVC_GET_CUR;
  query.size = payload.Length();
  query.data = payload.Data();
  const int result = device_->Ioctl(UVCIOC_CTRL_QUERY, &query);
  if (result < 0) return V4L2Status(-result);
  payload.Deliver();
  return kStatusOk;
}

PlatformStatus UVCCameraControlV4L2::ReadControl(uint32_t id, long& value) const {
  v4l2_control control{id, 0};
  const int result = device_->Ioctl(VIDIOC_G_CTRL, &control);
  if (result < 0) return V4L2Status(-result);
  value = control.value;
  return kStatusOk;
}

PlatformStatus UVCCameraControlV4L2::WriteControl(uint32_t id, long value) const {
  // A value beyond the driver's 32 bits is refused, not clamped into another value it would take.
  const auto fitting = orvix::Narrow<int32_t>(value);
  if (!fitting) {
    OX_ERROR("Control value {} does not fit a V4L2 control", value);
    return V4L2Status(ERANGE);
  }
  v4l2_control control{id, *fitting};
  const int result = device_->Ioctl(VIDIOC_S_CTRL, &control);
  return result < 0 ? V4L2Status(-result) : kStatusOk;
}

bool UVCCameraControlV4L2::ControlExists(uint32_t id) const {
  v4l2_queryctrl query{};
  query.id = id;
  return device_->Ioctl(VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED);
}

std::optional<AutoKind> UVCCameraControlV4L2::FindControl(PropertySet set, long property) const {
  const auto mapping = FindV4L2Control(set, property);
  return mapping ? std::optional(mapping->autoKind) : std::nullopt;
}

PlatformStatus UVCCameraControlV4L2::ReadValue(PropertySet set, long property, long& value) {
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping) return kStatusFail;
  long raw = 0;
  if (const PlatformStatus status = ReadControl(mapping->id, raw)) return status;
  value = mapping->fromDevice(raw);
  return kStatusOk;
}

PlatformStatus UVCCameraControlV4L2::WriteValue(PropertySet set, long property, long value) {
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping) return kStatusFail;
  return WriteControl(mapping->id, mapping->toDevice(value));
}

PlatformStatus UVCCameraControlV4L2::ReadRange(PropertySet set, long property, long& min, long& max, long& step,
                                               long& def) {
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping) return kStatusFail;
  v4l2_queryctrl query{};
  query.id = mapping->id;
  const int result = device_->Ioctl(VIDIOC_QUERYCTRL, &query);
  if (result < 0) return V4L2Status(-result);
  if (query.flags & V4L2_CTRL_FLAG_DISABLED) return V4L2Status(EINVAL);
  min = mapping->fromDevice(query.minimum);
  max = mapping->fromDevice(query.maximum);
  def = mapping->fromDevice(query.default_value);
  // A step converts like a value, but never below one unit of the API: 1 arc second is no step
  // in degrees, nor is 100 us in log2 seconds.
  step = std::max(1L, mapping->fromDevice(query.step));
  return kStatusOk;
}

bool UVCCameraControlV4L2::HasModeControl(PropertySet set, long property) {
  const auto mapping = FindV4L2Control(set, property);
  return mapping && mapping->autoKind != AutoKind::None && ControlExists(mapping->autoId);
}

PlatformStatus UVCCameraControlV4L2::ReadMode(PropertySet set, long property, AutoMode& mode) {
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping || mapping->autoKind == AutoKind::None) return kStatusFail;
  long raw = 0;
  if (const PlatformStatus status = ReadControl(mapping->autoId, raw)) return status;
  if (mapping->autoKind == AutoKind::Flag) {
    mode = raw ? AutoMode::Automatic : AutoMode::Manual;
    return kStatusOk;
  }
  switch (raw) {
    case V4L2_EXPOSURE_AUTO: mode = AutoMode::Automatic; break;
    case V4L2_EXPOSURE_SHUTTER_PRIORITY: mode = AutoMode::ShutterPriority; break;
    case V4L2_EXPOSURE_APERTURE_PRIORITY: mode = AutoMode::AperturePriority; break;
    default: mode = AutoMode::Manual; break;
  }
  return kStatusOk;
}

PlatformStatus UVCCameraControlV4L2::WriteMode(PropertySet set, long property, AutoMode mode) {
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping || mapping->autoKind == AutoKind::None) return kStatusFail;
  long raw = mode == AutoMode::Manual ? 0 : 1;
  if (mapping->autoKind == AutoKind::Exposure) {
    switch (mode) {
      case AutoMode::Manual: raw = V4L2_EXPOSURE_MANUAL; break;
      case AutoMode::Automatic: raw = V4L2_EXPOSURE_AUTO; break;
      case AutoMode::ShutterPriority: raw = V4L2_EXPOSURE_SHUTTER_PRIORITY; break;
      case AutoMode::AperturePriority: raw = V4L2_EXPOSURE_APERTURE_PRIORITY; break;
    }
  }
  return WriteControl(mapping->autoId, raw);
}

bool UVCCameraControlV4L2::OffersAperturePriority(PropertySet set, long property) {
  // The driver lists only the menu entries the camera supports.
  const auto mapping = FindV4L2Control(set, property);
  if (!mapping || mapping->autoKind != AutoKind::Exposure) return false;
  v4l2_querymenu entry{};
  entry.id = mapping->autoId;
  entry.index = V4L2_EXPOSURE_APERTURE_PRIORITY;
  return device_->Ioctl(VIDIOC_QUERYMENU, &entry) == 0;
}
