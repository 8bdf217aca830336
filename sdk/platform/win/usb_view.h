// The two USB facts Media Foundation does not give: a camera's serial number (SetupAPI device
// database) and the speed of its connection (walk of host controllers, hubs and ports).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/usb_hub_io.h"
#include "platform/win/usb_port.h"

class USBView {
 public:
  explicit USBView(UsbHubIo& io = UsbHubIo::System()) : io_(io) {}

  // Serial of the USB device whose video interface has `symbolicLink`; 0 or -1, result in
  // SerialNumber() (empty when nothing matched or the device reported none). Also learns the
  // device's driver key, which tells its port from those of devices of the same model.
  int GetUSBDeviceSerialNumber(uint16_t vendorId, uint16_t productId, const std::string& symbolicLink);
  const std::string& SerialNumber() const { return serialNumber_; }
  const std::string& DriverKey() const { return driverKey_; }

  // Walks every host controller's hubs for the port of the device with these IDs and
  // `driverKey` (empty: the last port with the IDs). True when every controller could be opened.
  bool EnumerateHostControllers(uint16_t vendorId, uint16_t productId, const std::string& driverKey = "");
  const std::string& SpeedText() const { return speedText_; }
  // The matched port's speed (0 low .. 3 super), or -1 when no port matched.
  int Speed() const { return speed_; }

 private:
  void EnumerateHub(const std::wstring& hubName, const char* label);
  void EnumerateHubPorts(HANDLE hub, ULONG portCount);

  UsbHubIo& io_;
  uint16_t vendorId_ = 0;
  uint16_t productId_ = 0;
  std::vector<winusb::UsbPort> ports_;  // of the walk: those with the IDs looked for
  std::string speedText_;
  int speed_ = -1;
  std::string serialNumber_;
  std::string driverKey_;
};

// "LowSpeed" .. "SuperSpeed", "NA" for anything else.
const char* UsbSpeedText(int speed);
