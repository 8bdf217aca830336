// The record enumeration builds for one video device; every camera keeps its own copy.
#pragma once

#include <cstdint>
#include <string>

#include "orvixsdk/orvixsdk.h"

struct CameraDeviceInfo {
  int index = 0;
  OX_CAMERA_INTERFACE_TYPE interfaceType = USB;
  OX_CAMERA_PRODUCT_TYPE productType = OX_PRODUCT_GENERIC_UVC;
  std::string name;
  std::string path;
  std::string displayName;
  std::string hardwareId;  // vid_XXXX&pid_YYYY
  std::string serialNumber;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};
