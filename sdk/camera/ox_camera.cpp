#include "camera/ox_camera.h"

#include "common/logger.h"

OxCamera::OxCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
    : info_(std::move(info)), device_(std::move(device)) {}

OxCamera::~OxCamera() = default;

int OxCamera::Open() {
  // A failed re-open leaves the camera without a streamer.
  streamer_ = device_ ? device_->CreateStreamer(info_) : nullptr;
  if (!streamer_) {
    OX_ERROR("Failed to create streamer");
    return -1;
  }
  control_ = streamer_->GetCameraControl();
  if (!control_) {
    OX_ERROR("Failed to create control");
    return -1;
  }
  return 0;
}

int OxCamera::Close() {
  streamer_.reset();
  control_.reset();
  return 0;
}

int OxCamera::GetFormatList(std::vector<OxFormat>&) { return -1; }
OX_CAPTURE_RESULT OxCamera::GetImage(uint8_t*, int*, uint16_t) { return OX_CAPTURE_FAILED; }
OX_CAPTURE_RESULT OxCamera::GetImageFd(int*, uint16_t) { return OX_CAPTURE_FAILED; }
int OxCamera::ReleaseImageFd(int) { return -1; }
int OxCamera::SetFormat(OxFormat) { return -1; }
int OxCamera::StartStreaming() { return -1; }
int OxCamera::StopStreaming() { return -1; }
