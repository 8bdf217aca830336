// The frame functions beyond the camera interface's slots: metadata and frames read in place.
#include "camera/ox_generic_camera.h"
#include "common/logger.h"

OX_CAPTURE_RESULT OxGenericCamera::GetImageWithMetadata(uint8_t* buffer, int* size, uint16_t timeoutMs,
                                                        OxFrameMetadata& metadata) {
  if (!Streamer()) {
    OX_ERROR("Camera is not open");
    return OX_CAPTURE_FAILED;
  }
  return Streamer()->GetImageWithMetadata(buffer, size, timeoutMs, &metadata);
}

OX_CAPTURE_RESULT OxGenericCamera::BorrowImage(OxBorrowedFrame& frame, uint16_t timeoutMs, uint16_t holdMs) {
  if (!Streamer()) {
    OX_ERROR("Camera is not open");
    return OX_CAPTURE_FAILED;
  }
  return Streamer()->BorrowImage(frame, timeoutMs, holdMs);
}

int OxGenericCamera::ReturnImage(uint64_t token) {
  if (!Streamer()) {
    OX_ERROR("Camera is not open");
    return -1;
  }
  return Streamer()->ReturnImage(token);
}
