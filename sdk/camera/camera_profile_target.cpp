#include "camera/camera_profile_target.h"

#include "camera/isp_property_table.h"
#include "camera/ox_orvix_camera.h"

int CameraProfileTarget::GetFormatList(std::vector<OxFormat>& formats) { return camera_.GetFormatList(formats); }

int CameraProfileTarget::SetFormat(OxFormat format) { return camera_.SetFormat(format); }

int CameraProfileTarget::SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES property, long value, int flag) {
  return camera_.SetUVCImageProcessing(property, value, flag);
}

int CameraProfileTarget::IspPropertyNamed(std::string_view name) const { return IspPropertyByProfileName(name); }

orvix::Status CameraProfileTarget::SetISPImageProcessing(int property, int value) {
  return camera_.SetISPImageProcessing(property, value);
}
