#include "platform/emu/uvc_camera_control_emu.h"

#include <array>

#include "camemu/uvc_protocol.h"
#include "platform/emu/uvc_control_map.h"

namespace {

namespace u = camemu::uvc;

PlatformStatus ToStatus(camemu::Status status) {
  switch (status) {
    case camemu::Status::Ok: return kStatusOk;
    case camemu::Status::Gone: return kStatusDeviceInvalidated;
    case camemu::Status::Busy: return kStatusAccessDenied;
    default: return kStatusFail;
  }
}

}  // namespace

void UVCCameraControlEmu::SetVideoSource(std::shared_ptr<camemu::Camera> camera) {
  camera_ = std::move(camera);
}

PlatformStatus UVCCameraControlEmu::TransferExtensionUnit(bool set, uint8_t unit, uint8_t selector, uint8_t* data,
                                                          uint16_t length) {
  // The cameras address the vendor unit by its topology node; on the bus it has its own unit ID.
  if (unit != kExtensionUnitNode) return kStatusFail;
  if (!data && length) return kStatusFail;
  return ToStatus(camera_->ControlRequest(set ? u::kSetCur : u::kGetCur, u::kExtensionUnitId, selector,
                                          std::span<uint8_t>(data, length)));
}

PlatformStatus UVCCameraControlEmu::GetProperty(PropertySet set, long property, long& value, long& flags) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  std::array<uint8_t, 8> bytes{};
  const auto span = std::span<uint8_t>(bytes.data(), spec->length);
  if (const auto status = ToStatus(camera_->ControlRequest(u::kGetCur, spec->unitId, spec->selector, span))) {
    return status;
  }
  value = FromUvcUnits(*spec, DecodeField(bytes.data(), *spec));
  flags = kControlFlagsManual;
  if (spec->autoKind != UvcControlSpec::Auto::None) {
    uint8_t mode = 0;
    if (camera_->ControlRequest(u::kGetCur, spec->unitId, spec->autoSelector, {&mode, 1}) == camemu::Status::Ok) {
      // For exposure time only full auto and aperture priority choose the time themselves.
      const bool automatic = spec->autoKind == UvcControlSpec::Auto::AeMode
                                 ? (mode & (u::kAeAuto | u::kAeAperturePriority)) != 0
                                 : mode != 0;
      if (automatic) flags = kControlFlagsAuto;
    }
  }
  return kStatusOk;
}

PlatformStatus UVCCameraControlEmu::SetProperty(PropertySet set, long property, long value, long flags) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  const bool automatic = (flags & kControlFlagsAuto) != 0;
  // The whole value is checked, before anything is sent: the device only sees the field's bytes.
  const long uvcValue = ToUvcUnits(*spec, value);
  if (!automatic && !FitsField(*spec, uvcValue)) return kStatusFail;
  if (spec->autoKind != UvcControlSpec::Auto::None) {
    uint8_t mode = automatic ? 1 : 0;
    if (spec->autoKind == UvcControlSpec::Auto::AeMode) {
      uint8_t supported = 0;
      camera_->ControlRequest(u::kGetRes, spec->unitId, spec->autoSelector, {&supported, 1});
      mode = !automatic ? u::kAeManual : (supported & u::kAeAperturePriority) ? u::kAeAperturePriority : u::kAeAuto;
    }
    const auto status = ToStatus(camera_->ControlRequest(u::kSetCur, spec->unitId, spec->autoSelector, {&mode, 1}));
    if (automatic) return status;  // on success the device now chooses the value itself
    // A camera without the automatic control still takes manual values.
    if (status == kStatusDeviceInvalidated) return status;
  } else if (automatic) {
    return kStatusFail;  // no automatic mode for this control
  }
  std::array<uint8_t, 8> bytes{};
  const auto span = std::span<uint8_t>(bytes.data(), spec->length);
  if (spec->length != spec->fieldBytes) {
    // Keep the other field of a shared control (pan beside tilt) as it is.
    if (const auto status = ToStatus(camera_->ControlRequest(u::kGetCur, spec->unitId, spec->selector, span))) {
      return status;
    }
  }
  EncodeField(bytes.data(), *spec, uvcValue);
  return ToStatus(camera_->ControlRequest(u::kSetCur, spec->unitId, spec->selector, span));
}

PlatformStatus UVCCameraControlEmu::GetRange(PropertySet set, long property, long& min, long& max, long& step,
                                             long& def, long& caps) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  const std::array<std::pair<uint8_t, long*>, 4> requests = {
      {{u::kGetMin, &min}, {u::kGetMax, &max}, {u::kGetRes, &step}, {u::kGetDef, &def}}};
  for (const auto& [request, out] : requests) {
    std::array<uint8_t, 8> bytes{};
    const auto span = std::span<uint8_t>(bytes.data(), spec->length);
    if (const auto status = ToStatus(camera_->ControlRequest(request, spec->unitId, spec->selector, span))) {
      return status;
    }
    const long raw = DecodeField(bytes.data(), *spec);
    // A resolution is a step, not a position: exposure steps stay in the device's units of 1.
    *out = request == u::kGetRes && spec->unit == UvcControlSpec::Unit::Exposure ? 1 : FromUvcUnits(*spec, raw);
  }
  caps = kControlFlagsManual;
  uint8_t mode = 0;
  if (spec->autoKind != UvcControlSpec::Auto::None &&
      camera_->ControlRequest(u::kGetCur, spec->unitId, spec->autoSelector, {&mode, 1}) == camemu::Status::Ok) {
    caps |= kControlFlagsAuto;
  }
  return kStatusOk;
}
