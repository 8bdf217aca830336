// The activation object of one enumerated device: what a camera keeps to open it later.
#pragma once

#include <memory>

#include "platform/camera_device_info.h"
#include "platform/camera_streamer.h"

class PlatformDevice {
 public:
  virtual ~PlatformDevice() = default;
  // A streamer (with its control backend) over this device, its video device open; null when the
  // device cannot be opened.
  virtual std::unique_ptr<CameraStreamer> CreateStreamer(const CameraDeviceInfo& info) = 0;
};
