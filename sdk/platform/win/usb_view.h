// The two USB facts Media Foundation does not give: a camera's serial number (SetupAPI device
// database) and the speed of its connection (walk of host controllers, hubs and ports).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class USBView {
 public:
  // Serial of the USB device whose video interface has `symbolicLink`; 0 or -1, result in
  // SerialNumber() (empty when nothing matched).
  int GetUSBDeviceSerialNumber(uint16_t vendorId, uint16_t productId, const std::string& symbolicLink);
  const std::string& SerialNumber() const { return serialNumber_; }

  // Walks every host controller for ports with the device attached; the last match wins.
  bool EnumerateHostControllers(uint16_t vendorId, uint16_t productId);
  const std::string& SpeedText() const { return speedText_; }
  // The matched port's speed (0 low .. 3 super), or -1 when no port matched.
  int Speed() const { return speed_; }

 private:
  void EnumerateHub(const std::string& hubName, const char* label);
  void EnumerateHubPorts(HANDLE hub, ULONG portCount);

  uint16_t vendorId_ = 0;
  uint16_t productId_ = 0;
  std::string speedText_;
  int speed_ = -1;
  std::string serialNumber_;
};

// "LowSpeed" .. "SuperSpeed", "NA" for anything else.
const char* UsbSpeedText(int speed);
