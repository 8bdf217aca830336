// The camera operations activating a profile makes: list and set a capture format, write a UVC
// control or an ISP property.
#pragma once

#include <string_view>
#include <vector>

#include "common/status.h"
#include "orvixsdk/orvixsdk.h"

class ProfileTarget {
 public:
  virtual ~ProfileTarget() = default;

  virtual int GetFormatList(std::vector<OxFormat>& formats) = 0;
  virtual int SetFormat(OxFormat format) = 0;
  virtual int SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES property, long value, int flag) = 0;
  // The ISP property a key of "ISPProfiles" names, or -1.
  virtual int IspPropertyNamed(std::string_view name) const = 0;
  virtual orvix::Status SetISPImageProcessing(int property, int value) = 0;
};
