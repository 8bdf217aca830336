// The standard-control values a camera must refuse: outside the range it reports, or between
// its steps. The same table runs on the emulator and through the kernel's UVC driver, which
// would clamp or round such a value where the device itself answers an error.
#pragma once

#include <string>
#include <vector>

#include "orvixsdk/orvixsdk.h"

namespace uvc_range {

inline constexpr OX_UVC_IMAGE_PROPERTIES kProperties[] = {
    OX_UVC_BRIGHTNESS, OX_UVC_CONTRAST, OX_UVC_HUE,  OX_UVC_SATURATION, OX_UVC_SHARPNESS, OX_UVC_GAMMA,
    OX_UVC_COLOR_ENABLE, OX_UVC_WHITE_BALANCE, OX_UVC_BACKLIGHT_COMPENSATION, OX_UVC_GAIN, OX_UVC_PAN,
    OX_UVC_TILT, OX_UVC_ROLL, OX_UVC_ZOOM, OX_UVC_EXPOSURE, OX_UVC_IRIS, OX_UVC_FOCUS};

// The values to refuse for a control with this range, with what each one is.
struct Case {
  long value;
  const char* what;
};
inline std::vector<Case> Cases(long min, long max, long step) {
  std::vector<Case> cases = {{min - 1, "below the minimum"}, {max + 1, "above the maximum"},
                             {max + 1000, "far above the maximum"}, {min - 1000, "far below the minimum"}};
  if (step > 1) cases.push_back({min + step / 2, "between two steps"});
  return cases;
}

// Every case of every control the camera offers: refused with -1 in manual mode, the control's
// value and mode unchanged. "" when all hold, else the first that did not.
inline std::string CheckRefusals(const std::shared_ptr<OxCamera>& camera) {
  for (const auto prop : kProperties) {
    long min = 0, max = 0, step = 0, def = 0;
    if (OxGetUVCImageProcessingRange(camera, prop, min, max, step, def) != 0) continue;  // not offered
    long before = 0;
    int flagBefore = 0;
    if (OxGetUVCImageProcessing(camera, prop, before, flagBefore) != 0) continue;  // write-only
    for (const Case& c : Cases(min, max, step)) {
      const std::string where = "property " + std::to_string(prop) + " value " + std::to_string(c.value) + " (" +
                                c.what + " of " + std::to_string(min) + ".." + std::to_string(max) + " step " +
                                std::to_string(step) + ")";
      if (const int r = OxSetUVCImageProcessing(camera, prop, c.value, 0); r != -1) {
        return where + " answered " + std::to_string(r);
      }
      long after = 0;
      int flagAfter = 0;
      OxGetUVCImageProcessing(camera, prop, after, flagAfter);
      if (after != before || flagAfter != flagBefore) {
        return where + " changed the control to " + std::to_string(after) + " flag " + std::to_string(flagAfter);
      }
    }
  }
  return "";
}

}  // namespace uvc_range
