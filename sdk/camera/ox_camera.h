// The abstract camera behind every handle the API gives out.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "orvixsdk/orvixsdk.h"
#include "platform/camera_control.h"
#include "platform/camera_device_info.h"
#include "platform/camera_streamer.h"
#include "platform/platform_device.h"

class OxCamera {
 public:
  // `device` opens the camera; null for a camera without a platform device.
  OxCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device);
  OxCamera(const OxCamera&) = delete;
  OxCamera& operator=(const OxCamera&) = delete;

  // Slots 0..7 of the camera interface.
  virtual int Open();
  virtual int GetFormatList(std::vector<OxFormat>& formats);
  virtual OX_CAPTURE_RESULT GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs);
  virtual OX_CAPTURE_RESULT GetImageFd(int* fd, uint16_t timeoutMs);
  virtual int ReleaseImageFd(int fd);
  virtual int SetFormat(OxFormat format);
  virtual int StartStreaming();
  virtual int StopStreaming();
  virtual ~OxCamera();

  // Drops streamer and control; harmless on a closed camera.
  int Close();

  const CameraDeviceInfo& Info() const { return info_; }

 protected:
  // Each call keeps what it was handed alive until it returns, whatever Close does meanwhile on
  // another thread.
  std::shared_ptr<CameraStreamer> Streamer() const;
  std::shared_ptr<CameraControl> Control() const;

 private:
  const CameraDeviceInfo info_;
  const std::shared_ptr<PlatformDevice> device_;
  mutable std::mutex mutex_;  // guards the two pointers, never held across a device call
  std::shared_ptr<CameraStreamer> streamer_;
  std::shared_ptr<CameraControl> control_;
};
