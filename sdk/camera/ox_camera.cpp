/*
 * Holds a camera's device record and, while it is open, the streamer and control made from its
 * platform device. Open and Close replace the two pointers together under the mutex, and Streamer
 * and Control read them. Every interface slot here other than Open only reports failure, for
 * subclasses to override.
 */
#include "camera/ox_camera.h"

#include "common/logger.h"

OxCamera::OxCamera(CameraDeviceInfo info, std::shared_ptr<PlatformDevice> device)
    : info_(std::move(info)), device_(std::move(device)) {}

OxCamera::~OxCamera() = default;

int OxCamera::Open() {
  // With no platform device, or a device that makes no streamer, both pointers end null and Open
  // fails.
  std::shared_ptr<CameraStreamer> streamer = device_ ? device_->CreateStreamer(info_) : nullptr;
  std::shared_ptr<CameraControl> control = streamer ? streamer->GetCameraControl() : nullptr;
  {
    // A failed re-open leaves the camera without a streamer.
    std::lock_guard lock(mutex_);
    streamer_ = streamer;
    control_ = control;
  }
  if (!streamer) {
    OX_ERROR("Failed to create streamer");
    return -1;
  }
  if (!control) {
    OX_ERROR("Failed to create control");
    return -1;
  }
  return 0;
}

int OxCamera::Close() {
  std::shared_ptr<CameraStreamer> streamer;
  std::shared_ptr<CameraControl> control;
  {
    std::lock_guard lock(mutex_);
    // Swapping moves the pointers out, so the members are null once the lock drops and a second
    // Close finds nothing to release.
    streamer.swap(streamer_);
    control.swap(control_);
  }
  // Released here, outside the lock; a call still using them releases them last.
  return 0;
}

std::shared_ptr<CameraStreamer> OxCamera::Streamer() const {
  std::lock_guard lock(mutex_);
  return streamer_;
}

std::shared_ptr<CameraControl> OxCamera::Control() const {
  std::lock_guard lock(mutex_);
  return control_;
}

// These failure values, -1 or OX_CAPTURE_FAILED, stand until a subclass overrides the slot.
int OxCamera::GetFormatList(std::vector<OxFormat>&) { return -1; }
OX_CAPTURE_RESULT OxCamera::GetImage(uint8_t*, int*, uint16_t) { return OX_CAPTURE_FAILED; }
OX_CAPTURE_RESULT OxCamera::GetImageFd(int*, uint16_t) { return OX_CAPTURE_FAILED; }
int OxCamera::ReleaseImageFd(int) { return -1; }
int OxCamera::SetFormat(OxFormat) { return -1; }
int OxCamera::StartStreaming() { return -1; }
int OxCamera::StopStreaming() { return -1; }
