#include "platform/linux/v4l2_control_map.h"

#include <linux/videodev2.h>

#include <array>

#include "platform/uvc_units.h"

namespace {

using Auto = AutoKind;

long Same(long value) { return value; }

constexpr V4L2ControlMapping Plain(uint32_t id, Auto autoKind = Auto::None, uint32_t autoId = 0) {
  return {id, autoKind, autoId, Same, Same};
}

// Processing amplifier properties 0..9; colour enable (6) has no V4L2 control.
const std::array<std::optional<V4L2ControlMapping>, 10> kProcAmp = {
    Plain(V4L2_CID_BRIGHTNESS),
    Plain(V4L2_CID_CONTRAST),
    Plain(V4L2_CID_HUE, Auto::Flag, V4L2_CID_HUE_AUTO),
    Plain(V4L2_CID_SATURATION),
    Plain(V4L2_CID_SHARPNESS),
    Plain(V4L2_CID_GAMMA),
    std::nullopt,
    Plain(V4L2_CID_WHITE_BALANCE_TEMPERATURE, Auto::Flag, V4L2_CID_AUTO_WHITE_BALANCE),
    Plain(V4L2_CID_BACKLIGHT_COMPENSATION),
    Plain(V4L2_CID_GAIN),
};

// Camera control properties 0..6. Pan and tilt count degrees in the API and arc seconds in V4L2;
// exposure counts log2 seconds in the API and 100 us in V4L2. The UVC driver maps no control onto
// roll (V4L2_CID_ROTATE is an image rotation, not the camera's roll), so roll is absent.
const std::array<std::optional<V4L2ControlMapping>, 7> kCameraControl = {
    V4L2ControlMapping{V4L2_CID_PAN_ABSOLUTE, Auto::None, 0, uvc_units::DegreesToArcSeconds,
                    uvc_units::DegreesFromArcSeconds},
    V4L2ControlMapping{V4L2_CID_TILT_ABSOLUTE, Auto::None, 0, uvc_units::DegreesToArcSeconds,
                    uvc_units::DegreesFromArcSeconds},
    std::nullopt,
    Plain(V4L2_CID_ZOOM_ABSOLUTE),
    V4L2ControlMapping{V4L2_CID_EXPOSURE_ABSOLUTE, Auto::Exposure, V4L2_CID_EXPOSURE_AUTO,
                    uvc_units::ExposureToHundredMicroseconds, uvc_units::ExposureFromHundredMicroseconds},
    Plain(V4L2_CID_IRIS_ABSOLUTE),
    Plain(V4L2_CID_FOCUS_ABSOLUTE, Auto::Flag, V4L2_CID_FOCUS_AUTO),
};

}  // namespace

std::optional<V4L2ControlMapping> FindV4L2Control(PropertySet set, long property) {
  if (property < 0) return std::nullopt;
  const auto index = static_cast<size_t>(property);
  if (set == PropertySet::ProcAmp) return index < kProcAmp.size() ? kProcAmp[index] : std::nullopt;
  return index < kCameraControl.size() ? kCameraControl[index] : std::nullopt;
}
