#include "command.h"

#include <iostream>

namespace oxcam {

std::shared_ptr<OxCamera> Camera(int index, bool open) {
  auto camera = OxInitialCameraDevice(index);
  if (!camera) throw CommandError("no camera at index " + std::to_string(index) + " (see 'oxcam list')");
  if (open && OxOpen(camera) != 0) throw CommandError("cannot open camera " + std::to_string(index));
  return camera;
}

void Print(const Options& options, const nlohmann::json& json, const std::string& text) {
  if (options.json) {
    std::cout << json.dump(2) << "\n";
  } else {
    std::cout << text;
  }
}

void Check(int result, const std::string& what) {
  if (result < 0) throw CommandError(what + " failed (" + std::to_string(result) + ")");
}

std::string FormatName(OX_IMAGE_FORMAT format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "YUY2";
    case OX_FORMAT_UYVY: return "UYVY";
    case OX_FORMAT_NV12: return "NV12";
    case OX_FORMAT_MJPG: return "MJPG";
    default: return "NONE";
  }
}

std::string SpeedName(int speed) {
  switch (speed) {
    case OX_USB_LOW_SPEED: return "LowSpeed";
    case OX_USB_FULL_SPEED: return "FullSpeed";
    case OX_USB_HIGH_SPEED: return "HighSpeed";
    case OX_USB_SUPER_SPEED: return "SuperSpeed";
    default: return "NA";
  }
}

}  // namespace oxcam
