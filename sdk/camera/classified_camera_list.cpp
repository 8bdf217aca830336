#include "camera/classified_camera_list.h"

#include "camera/ox_camera_manager.h"

ClassifiedCameraList::ClassifiedCameraList(std::unique_ptr<PlatformCameraList> list, orvix::ConfigMap config)
    : list_(std::move(list)), config_(std::move(config)) {}

int ClassifiedCameraList::Enumerate(std::vector<CameraDeviceInfo>& out) {
  const int status = list_->Enumerate(out);
  ClassifyProducts(out, config_);
  return status;
}

std::shared_ptr<PlatformDevice> ClassifiedCameraList::GetActivate(int index) { return list_->GetActivate(index); }

void ClassifyProducts(std::vector<CameraDeviceInfo>& records, const orvix::ConfigMap& config) {
  for (auto& info : records) info.productType = ProductTypeOf(info.displayName, config);
}
