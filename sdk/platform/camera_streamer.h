// The streaming backend of one camera.
#pragma once

#include <memory>
#include <vector>

#include "orvixsdk/orvixsdk.h"
#include "platform/camera_control.h"

class CameraStreamer {
 public:
  virtual ~CameraStreamer() = default;
  virtual std::shared_ptr<CameraControl> GetCameraControl() = 0;
  virtual OX_CAPTURE_RESULT GetImage(uint8_t* buffer, int* size, uint16_t timeoutMs) = 0;
  virtual OX_CAPTURE_RESULT GetImageFd(int* fd, uint16_t timeoutMs) = 0;
  virtual int ReleaseImageFd(int fd) = 0;
  virtual int GetFormatList(std::vector<OxFormat>& formats) = 0;
  virtual int SetFormat(OxFormat format) = 0;
  virtual int StartStreaming() = 0;
  virtual int StopStreaming() = 0;
  // GetImage that also describes the frame (`metadata` may be null).
  virtual OX_CAPTURE_RESULT GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs,
                                                 OxFrameMetadata* metadata) = 0;
  // The newest frame in the backend's own buffer, lent until ReturnImage or `holdMs`.
  virtual OX_CAPTURE_RESULT BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs) = 0;
  virtual int ReturnImage(uint64_t token) = 0;
};
