// The exported frame functions beyond OxGetImage: metadata, frames read in place, colour pixels.
#include "camera/entry_patterns.h"
#include "common/frame_conversion.h"
#include "orvixsdk/orvixsdk.h"

namespace {

// Null check and a checked cast, for the frame functions that answer OX_CAPTURE_RESULT.
template <class Call>
OX_CAPTURE_RESULT FrameFeature(const char* function, const std::shared_ptr<OxCamera>& camera, Call call) {
  // Forward does the null check inside the exception guard, so an empty camera or a throwing
  // operation gives OX_CAPTURE_FAILED.
  return orvix::entry::Forward(function, camera, OX_CAPTURE_FAILED, [&](OxCamera& c) {
    // A camera that does not derive from OxGenericCamera has no frame features; the call is logged
    // as unsupported.
    auto* generic = dynamic_cast<OxGenericCamera*>(&c);
    if (!generic) {
      orvix::entry::LogUnsupported(c, function);
      return OX_CAPTURE_FAILED;
    }
    return call(*generic);
  });
}

}  // namespace

// The camera fills buffer, size and metadata; the capture result passes through unchanged.
OX_CAPTURE_RESULT OxGetImageWithMetadata(std::shared_ptr<OxCamera> camera, uint8_t* buffer, int* size,
                                         uint16_t timeout, OxFrameMetadata& metadata) {
  return FrameFeature(__func__, camera,
                      [&](OxGenericCamera& c) { return c.GetImageWithMetadata(buffer, size, timeout, metadata); });
}

OX_CAPTURE_RESULT OxBorrowImage(std::shared_ptr<OxCamera> camera, OxBorrowedFrame& frame, uint16_t timeout,
                                uint16_t holdTimeout) {
  // Both timeouts go to the camera as given.
  return FrameFeature(__func__, camera,
                      [&](OxGenericCamera& c) { return c.BorrowImage(frame, timeout, holdTimeout); });
}

int OxReturnImage(std::shared_ptr<OxCamera> camera, const OxBorrowedFrame& frame) {
  // The macro uses the parameter named camera; only the frame's token goes to the camera, and its
  // result becomes 0 or -1 through PublicResult.
  return OX_FEATURE(OxGenericCamera, ReturnImage(frame.token));
}

int OxConvertFrame(const uint8_t* frame, int size, const OxFormat& format, OX_PIXEL_LAYOUT layout, uint8_t* out) {
  return orvix::entry::Guard(__func__, -1, [&] {
    // A negative size is refused before the cast to size_t, which would turn -1 into a huge
    // length.
    return size < 0 ? -1 : orvix::ConvertFrame(frame, static_cast<size_t>(size), format, layout, out);
  });
}
