// The video-capture devices Media Foundation lists, as camera records.
#pragma once

#include <mfidl.h>

#include <memory>
#include <vector>

#include "platform/platform_camera_list.h"
#include "platform/win/com_ptr.h"
#include "platform/win/media_foundation_use.h"

class PlatformCameraListWin : public PlatformCameraList {
 public:
  ~PlatformCameraListWin() override;
  int Enumerate(std::vector<CameraDeviceInfo>& out) override;
  // By the record's index: a device without name or link has no record but keeps its place.
  std::shared_ptr<PlatformDevice> GetActivate(int index) override;

 private:
  MediaFoundationUse mediaFoundation_;  // outlives the objects below
  ComPtr<IMFAttributes> attributes_;
  std::vector<ComPtr<IMFActivate>> activates_;  // of the last enumeration, in its order
};
