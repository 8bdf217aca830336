// Every backend makes its device records the same way, from what it learns of each device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/camera_device_info.h"

// What a backend knows of one video-capture device.
struct DeviceIdentity {
  std::string friendlyName;
  std::string path;
  // Zero when the device's USB identity is unknown; the record then has no hardware ID.
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serialNumber;
};

// The record of the device at `index` in the enumeration; not yet classified by product.
CameraDeviceInfo MakeDeviceRecord(int index, const DeviceIdentity& identity);
