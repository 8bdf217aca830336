// Any backend's device list with each record's product type set from the configured product
// names: backends report what the devices say, the families are the library's business.
#pragma once

#include <memory>
#include <vector>

#include "common/config_file.h"
#include "platform/platform_camera_list.h"

class ClassifiedCameraList : public PlatformCameraList {
 public:
  ClassifiedCameraList(std::unique_ptr<PlatformCameraList> list, orvix::ConfigMap config);

  int Enumerate(std::vector<CameraDeviceInfo>& out) override;
  bool StillCurrent() override { return list_->StillCurrent(); }
  std::shared_ptr<PlatformDevice> GetActivate(int index) override;

 private:
  std::unique_ptr<PlatformCameraList> list_;
  orvix::ConfigMap config_;
};

// The records' product types under the product lists of `config`.
void ClassifyProducts(std::vector<CameraDeviceInfo>& records, const orvix::ConfigMap& config);
