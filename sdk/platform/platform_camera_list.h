// The platform's list of video-capture devices.
#pragma once

#include <memory>
#include <vector>

#include "platform/camera_device_info.h"
#include "platform/device_monitor.h"
#include "platform/platform_device.h"

class PlatformCameraList {
 public:
  virtual ~PlatformCameraList() = default;
  // Clears `out` and fills it in enumeration order; returns the platform status.
  virtual int Enumerate(std::vector<CameraDeviceInfo>& out) = 0;
  // True while the devices of the last successful Enumerate are exactly those present, so that a
  // new enumeration would give the same records; a list that cannot tell answers false.
  virtual bool StillCurrent() { return false; }
  // The activation object of the record whose `index` is given, from the last enumeration; null
  // when there is none.
  virtual std::shared_ptr<PlatformDevice> GetActivate(int index) = 0;
};

class OxFX3FirmwareUpgrade;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<PlatformCameraList> CreateCameraList() = 0;
  // USB connection speed (0 low .. 3 super) of the device behind a record, or kUnknownUsbSpeed.
  virtual int UsbSpeed(const CameraDeviceInfo& info) = 0;
  // The FX3 firmware download over this platform's USB boot devices.
  virtual std::unique_ptr<OxFX3FirmwareUpgrade> CreateFX3FirmwareUpgrade() = 0;
  // Starts watching for cameras arriving and leaving; null when this platform cannot.
  virtual std::unique_ptr<DeviceMonitor> CreateDeviceMonitor(DeviceEventSink sink) = 0;
};

// The backend of this process, chosen once: the emulator when ORVIXSDK_CAMEMU is set, else native.
Backend& CurrentBackend();
