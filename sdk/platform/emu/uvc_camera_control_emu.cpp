/*
 * Serves the platform's camera-control calls over an emulated camera by turning each property into
 * UVC class requests (GET_CUR, SET_CUR, GET_MIN, GET_MAX, GET_RES, GET_DEF) on the camera's units.
 * A property is looked up in the control map, which gives its unit, selector, byte layout and unit
 * conversion. Values are decoded from, or encoded into, an 8-byte buffer cut to the control's
 * length. Mode calls go through ModeRequest to the property's separate auto selector, one byte
 * wide. Requests go to camera_, which SetVideoSource sets, and emulator statuses become platform
 * statuses through ToStatus.
 */
#include "platform/emu/uvc_camera_control_emu.h"

#include <array>

#include "camemu/uvc_protocol.h"
#include "platform/emu/uvc_control_map.h"

namespace {

namespace u = camemu::uvc;

// Only Ok, Gone and Busy have their own platform status; Stall, Timeout and any other status all
// become a plain failure.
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
  // A null buffer is accepted only with length 0, so that an empty span is sent.
  if (!data && length) return kStatusFail;
  // `set` chooses SET_CUR over GET_CUR; the span is the caller's own buffer, so a GET answer lands
  // in `data` directly.
  return ToStatus(camera_->ControlRequest(set ? u::kSetCur : u::kGetCur, u::kExtensionUnitId, selector,
                                          std::span<uint8_t>(data, length)));
}

std::optional<AutoKind> UVCCameraControlEmu::FindControl(PropertySet set, long property) const {
  const auto spec = FindUvcControl(set, property);
  // None still means the property has a UVC control without an auto mode; nullopt means it has
  // none at all, as for ProcAmp property 6.
  return spec ? std::optional(spec->autoKind) : std::nullopt;
}

PlatformStatus UVCCameraControlEmu::ReadValue(PropertySet set, long property, long& value) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  // Eight bytes cover the widest control in the map (pan/tilt); zeroed so that bytes the device
  // leaves unfilled decode as 0.
  std::array<uint8_t, 8> bytes{};
  const auto span = std::span<uint8_t>(bytes.data(), spec->length);
  // Any status other than kStatusOk ends the read here; the test relies on kStatusOk converting to
  // false.
  if (const auto status = ToStatus(camera_->ControlRequest(u::kGetCur, spec->unitId, spec->selector, span))) {
    return status;
  }
  // For tilt, for example, bytes 4..7 are read as a signed field, then converted from arc seconds
  // to degrees.
  value = FromUvcUnits(*spec, DecodeField(bytes.data(), *spec));
  return kStatusOk;
}

PlatformStatus UVCCameraControlEmu::WriteValue(PropertySet set, long property, long value) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  // The whole value is checked, before anything is sent: the device only sees the field's bytes.
  const long uvcValue = ToUvcUnits(*spec, value);
  // A value out of the field's range is refused, for example -1 for the unsigned contrast field.
  if (!FitsField(*spec, uvcValue)) return kStatusFail;
  std::array<uint8_t, 8> bytes{};
  const auto span = std::span<uint8_t>(bytes.data(), spec->length);
  // Only a field narrower than its control (pan or tilt, 4 of 8 bytes) needs the current bytes;
  // any other field overwrites its control whole.
  if (spec->length != spec->fieldBytes) {
    // Keep the other field of a shared control (pan beside tilt) as it is.
    if (const auto status = ToStatus(camera_->ControlRequest(u::kGetCur, spec->unitId, spec->selector, span))) {
      return status;
    }
  }
  // Writes only the field's bytes at its offset, so the neighbour read above goes back unchanged.
  EncodeField(bytes.data(), *spec, uvcValue);
  return ToStatus(camera_->ControlRequest(u::kSetCur, spec->unitId, spec->selector, span));
}

PlatformStatus UVCCameraControlEmu::ReadRange(PropertySet set, long property, long& min, long& max, long& step,
                                              long& def) {
  const auto spec = FindUvcControl(set, property);
  if (!spec) return kStatusFail;
  // The four GETs fill min, max, step and def in turn; on a failure, the outputs already filled
  // keep their new values and the later ones stay untouched.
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
  return kStatusOk;
}

camemu::Status UVCCameraControlEmu::ModeRequest(PropertySet set, long property, uint8_t request, uint8_t& byte) {
  const auto spec = FindUvcControl(set, property);
  // A property without an auto control answers Stall, as a device lacking the selector would, so
  // HasModeControl sees false.
  if (!spec || spec->autoKind == AutoKind::None) return camemu::Status::Stall;
  // The mode control sits on the same unit as the value, at autoSelector instead of the value's
  // selector.
  return camera_->ControlRequest(request, spec->unitId, spec->autoSelector, {&byte, 1});
}

bool UVCCameraControlEmu::HasModeControl(PropertySet set, long property) {
  uint8_t mode = 0;
  // The probe is a real GET_CUR: any answer but Ok, Busy or Gone included, reads as no mode
  // control.
  return ModeRequest(set, property, u::kGetCur, mode) == camemu::Status::Ok;
}

PlatformStatus UVCCameraControlEmu::ReadMode(PropertySet set, long property, AutoMode& mode) {
  uint8_t byte = 0;
  if (const auto status = ToStatus(ModeRequest(set, property, u::kGetCur, byte))) return status;
  // Flag controls are on/off bytes; the AE mode is a bitmap, tested with auto first, so a byte
  // with several bits set reads as the first of automatic, aperture priority and shutter priority.
  if (FindControl(set, property) == AutoKind::Flag) {
    mode = byte ? AutoMode::Automatic : AutoMode::Manual;
  } else {
    mode = byte & u::kAeAuto                ? AutoMode::Automatic
           : byte & u::kAeAperturePriority  ? AutoMode::AperturePriority
           : byte & u::kAeShutterPriority   ? AutoMode::ShutterPriority
                                            : AutoMode::Manual;
  }
  return kStatusOk;
}

PlatformStatus UVCCameraControlEmu::WriteMode(PropertySet set, long property, AutoMode mode) {
  // A flag takes 0 or 1: any mode other than Manual turns it on, so shutter or aperture priority
  // asked of a Flag control becomes plain automatic.
  uint8_t byte = mode == AutoMode::Manual ? 0 : 1;
  if (FindControl(set, property) == AutoKind::Exposure) {
    switch (mode) {
      case AutoMode::Manual: byte = u::kAeManual; break;
      case AutoMode::Automatic: byte = u::kAeAuto; break;
      case AutoMode::ShutterPriority: byte = u::kAeShutterPriority; break;
      case AutoMode::AperturePriority: byte = u::kAeAperturePriority; break;
    }
  }
  return ToStatus(ModeRequest(set, property, u::kSetCur, byte));
}

bool UVCCameraControlEmu::OffersAperturePriority(PropertySet set, long property) {
  // The resolution of the AE mode control is the bitmap of the modes the camera supports.
  uint8_t supported = 0;
  // A failed GET_RES, or a property without a mode control, reads as not offered.
  return ModeRequest(set, property, u::kGetRes, supported) == camemu::Status::Ok &&
         (supported & u::kAeAperturePriority) != 0;
}
