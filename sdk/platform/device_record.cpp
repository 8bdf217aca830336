/*
 * Builds a device record from a backend's identity, using the friendly name as both name and
 * display name. The product type and USB speed keep their defaults, and the library sets them
 * later.
 */
#include "platform/device_record.h"

#include <fmt/format.h>

CameraDeviceInfo MakeDeviceRecord(int index, const DeviceIdentity& identity) {
  CameraDeviceInfo info;
  info.index = index;
  info.interfaceType = USB;
  info.name = identity.friendlyName;
  info.displayName = identity.friendlyName;
  info.path = identity.path;
  // Both IDs must be nonzero; otherwise the record keeps IDs of 0 and an empty hardware ID.
  if (identity.vendorId && identity.productId) {
    info.vendorId = identity.vendorId;
    info.productId = identity.productId;
    // Four lowercase hex digits each, so 0x1234 and 0x00AB give "vid_1234&pid_00ab".
    info.hardwareId = fmt::format("vid_{:04x}&pid_{:04x}", identity.vendorId, identity.productId);
  }
  info.serialNumber = identity.serialNumber;
  return info;
}
