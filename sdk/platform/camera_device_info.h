// The record enumeration builds for one video device; every camera keeps its own copy.
#pragma once

#include <cstdint>
#include <string>

#include "orvixsdk/orvixsdk.h"

// Marker speed of a device whose connection speed could not be found.
inline constexpr int kUnknownUsbSpeed = 5;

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
  // USB connection speed (0 low .. 3 super), asked of the backend when a camera is made.
  int usbSpeed = kUnknownUsbSpeed;
};
