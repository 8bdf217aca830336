// Turns the platform's device list into discovery names and camera objects of the right class.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/ox_camera.h"
#include "common/config_file.h"
#include "platform/camera_device_info.h"
#include "platform/platform_camera_list.h"

class OxCameraManager {
 public:
  virtual ~OxCameraManager() = default;
  virtual std::shared_ptr<OxCamera> InitialCameraDevice(int index) = 0;
  virtual std::vector<std::string> DiscoverCameraDevices() = 0;
  // The discovery index of the camera whose USB serial number or device path is `serialOrPath`;
  // -1 when no camera present has it.
  virtual int FindCameraDevice(const std::string& serialOrPath) = 0;
};

// The manager over whichever backend this process runs on.
class OxPlatformCameraManager : public OxCameraManager {
 public:
  OxPlatformCameraManager();
  std::shared_ptr<OxCamera> InitialCameraDevice(int index) override;
  std::vector<std::string> DiscoverCameraDevices() override;
  int FindCameraDevice(const std::string& serialOrPath) override;

 private:
  // The records of the devices present now: those of the last enumeration while the list says
  // nothing came or went since, else a new enumeration's.
  void RefreshLocked();

  std::mutex mutex_;  // discovery may be called from several threads; guards the list and the records
  bool enumerated_ = false;
  std::vector<CameraDeviceInfo> devices_;
  orvix::ConfigMap config_;
  std::shared_ptr<PlatformCameraList> list_;
};

// The process-wide manager, created on first use.
OxCameraManager& CameraManager();

// The discovery name of a record: the display name, plus "-" and the serial's last five
// characters for an own-family camera whose serial is longer than four letters and digits.
std::string DiscoveryName(const CameraDeviceInfo& info);

// The family of a device name under the product lists of the configuration.
OX_CAMERA_PRODUCT_TYPE ProductTypeOf(const std::string& name, const orvix::ConfigMap& config);
