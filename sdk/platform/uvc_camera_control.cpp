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
