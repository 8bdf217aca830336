// The native Linux backend.
#include "platform/backend_factory.h"

namespace {

class BackendV4L2 : public Backend {
 public:
  std::unique_ptr<PlatformCameraList> CreateCameraList(const orvix::ConfigMap&) override;
  int UsbSpeed(const CameraDeviceInfo&) override { return kUnknownUsbSpeed; }
};

class EmptyCameraList : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override {
    out.clear();
    return 0;
  }
  std::shared_ptr<PlatformDevice> GetActivate(int) override { return nullptr; }
};

std::unique_ptr<PlatformCameraList> BackendV4L2::CreateCameraList(const orvix::ConfigMap&) {
  return std::make_unique<EmptyCameraList>();
}

}  // namespace

std::unique_ptr<Backend> CreateNativeBackend() { return std::make_unique<BackendV4L2>(); }
