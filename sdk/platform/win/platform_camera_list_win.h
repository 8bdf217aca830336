// The video-capture devices Media Foundation lists, as camera records.
#pragma once

#include <mfidl.h>

#include <memory>
#include <vector>

#include "platform/platform_camera_list.h"
#include "platform/win/com_ptr.h"

class PlatformCameraListWin : public PlatformCameraList {
 public:
  int Enumerate(std::vector<CameraDeviceInfo>& out) override;
  // By the record's index: a device without name or link has no record but keeps its place.
  std::shared_ptr<PlatformDevice> GetActivate(int index) override;

 private:
  ComPtr<IMFAttributes> attributes_;
  std::vector<ComPtr<IMFActivate>> activates_;  // of the last enumeration, in its order
};

// Joins COM (apartment-threaded; a thread that chose otherwise keeps its choice) and starts
// Media Foundation; both stay for the life of the thread and the process.
void StartMediaFoundation();
