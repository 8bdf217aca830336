// The profile operations of an ISP camera, for the profile document it holds.
#pragma once

#include "profile/profile_target.h"

class OxOrvixCamera;

class CameraProfileTarget final : public ProfileTarget {
 public:
  explicit CameraProfileTarget(OxOrvixCamera& camera) : camera_(camera) {}

  int GetFormatList(std::vector<OxFormat>& formats) override;
  int SetFormat(OxFormat format) override;
  int SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES property, long value, int flag) override;
  int IspPropertyNamed(std::string_view name) const override;
  orvix::Status SetISPImageProcessing(int property, int value) override;

 private:
  OxOrvixCamera& camera_;
};
