#include "platform/uvc_camera_control.h"

#include "common/logger.h"

int UVCCameraControl::ExtensionUnit(bool set, const ExtensionUnitRequest& request) {
  std::lock_guard lock(Mutex());
  if (!HasVideoSource()) {
    OX_ERROR("VideoSource is NULL");
    return -1;
  }
  const PlatformStatus status = TransferExtensionUnit(set, request.unit, request.selector, request.data, request.length);
  OX_TRACE("{} selector {} length {}: 0x{:08X}", set ? "SET_CUR" : "GET_CUR", request.selector, request.length,
           static_cast<uint32_t>(status));
  return status == kStatusOk ? 0 : -1;
}

int UVCCameraControl::SetExtensionUnit(ExtensionUnitRequest request) {
  if (request.request != kUvcSetCur) return -1;
  return ExtensionUnit(true, request);
}

int UVCCameraControl::GetExtensionUnit(ExtensionUnitRequest request) {
  if (request.request != kUvcGetCur) return -1;
  return ExtensionUnit(false, request);
}

namespace {

// For exposure only full automatic and aperture priority choose the time themselves.
bool ChoosesTheValue(AutoMode mode) { return mode == AutoMode::Automatic || mode == AutoMode::AperturePriority; }

}  // namespace

PlatformStatus UVCCameraControl::GetProperty(PropertySet set, long property, long& value, long& flags) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  if (const PlatformStatus status = ReadValue(set, property, value)) return status;
  flags = kControlFlagsManual;
  AutoMode mode = AutoMode::Manual;
  if (*kind != AutoKind::None && ReadMode(set, property, mode) == kStatusOk && ChoosesTheValue(mode)) {
    flags = kControlFlagsAuto;
  }
  return kStatusOk;
}

PlatformStatus UVCCameraControl::SetProperty(PropertySet set, long property, long value, long flags) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  const bool automatic = (flags & kControlFlagsAuto) != 0;
  if (*kind == AutoKind::None) {
    if (automatic) return kStatusFail;  // no automatic mode for this control
  } else if (automatic || HasModeControl(set, property)) {
    // A camera without the automatic mode can still take a manual value. UVC cameras usually offer
    // aperture priority (the exposure time chosen by the camera) rather than full automatic.
    AutoMode mode = AutoMode::Manual;
    if (automatic) {
      mode = *kind == AutoKind::Exposure && OffersAperturePriority(set, property) ? AutoMode::AperturePriority
                                                                                   : AutoMode::Automatic;
    }
    if (const PlatformStatus status = WriteMode(set, property, mode)) return status;
    if (automatic) return kStatusOk;  // the device now chooses the value itself
  }
  return WriteValue(set, property, value);
}

PlatformStatus UVCCameraControl::GetRange(PropertySet set, long property, long& min, long& max, long& step,
                                          long& def, long& caps) {
  const auto kind = FindControl(set, property);
  if (!kind) return kStatusFail;
  if (const PlatformStatus status = ReadRange(set, property, min, max, step, def)) return status;
  caps = kControlFlagsManual;
  if (*kind != AutoKind::None && HasModeControl(set, property)) caps |= kControlFlagsAuto;
  return kStatusOk;
}

#define OX_WITH_SOURCE(call)             \
  std::lock_guard lock(Mutex());         \
  if (!HasVideoSource()) {               \
    OX_ERROR("VideoSource is NULL");     \
    return kStatusFail;                  \
  }                                      \
  return call

long UVCCameraControl::GetProcAmpProperty(long property, long& value, long& flags) {
  OX_WITH_SOURCE(GetProperty(PropertySet::ProcAmp, property, value, flags));
}

long UVCCameraControl::GetCameraControlProperty(long property, long& value, long& flags) {
  OX_WITH_SOURCE(GetProperty(PropertySet::CameraControl, property, value, flags));
}

long UVCCameraControl::SetCameraControlProperty(long property, long value, long flags) {
  OX_WITH_SOURCE(SetProperty(PropertySet::CameraControl, property, value, flags));
}

long UVCCameraControl::SetProcAmpProperty(long property, long value, long flags) {
  OX_WITH_SOURCE(SetProperty(PropertySet::ProcAmp, property, value, flags));
}

long UVCCameraControl::GetCameraControlRange(long property, long& min, long& max, long& step, long& def, long& caps) {
  OX_WITH_SOURCE(GetRange(PropertySet::CameraControl, property, min, max, step, def, caps));
}

long UVCCameraControl::GetProcAmpRange(long property, long& min, long& max, long& step, long& def, long& caps) {
  OX_WITH_SOURCE(GetRange(PropertySet::ProcAmp, property, min, max, step, def, caps));
}

#undef OX_WITH_SOURCE
