// The frame functions beyond the camera interface's slots: metadata and frames read in place.
#include "camera/ox_generic_camera.h"
#include "common/logger.h"

// Like GetImage, but hands the caller's metadata to the streamer to fill; returns
// OX_CAPTURE_FAILED when closed.
OX_CAPTURE_RESULT OxGenericCamera::GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs,
                                                        OxFrameMetadata& metadata) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return OX_CAPTURE_FAILED;
  }
  return streamer->GetImageWithMetadata(buffer, size, timeoutMs, &metadata);
}

// The streamer fills the frame in place; holdMs is passed through to it unchanged.
OX_CAPTURE_RESULT OxGenericCamera::BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return OX_CAPTURE_FAILED;
  }
  return streamer->BorrowImage(frame, timeoutMs, holdMs);
}

// Gives a borrowed frame back by its token; -1 when the camera is closed, otherwise the streamer's
// own result.
int OxGenericCamera::ReturnImage(uint64_t token) {
  const auto streamer = Streamer();
  if (!streamer) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  return streamer->ReturnImage(token);
}
