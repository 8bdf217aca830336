// The names the tools show for the SDK's enumerations and properties; shared by oxcam and oxview.
#pragma once

#include <array>
#include <string>
#include <utility>

#include "orvixsdk/orvixsdk.h"

namespace oxcam {

// The names are what the uvc command matches exactly, and their order is the listing order. The
// count 17 must equal the number of entries, because any trailing element left out would get a
// null name.
inline constexpr std::array<std::pair<const char*, OX_UVC_IMAGE_PROPERTIES>, 17> kUvcProperties = {{
    {"brightness", OX_UVC_BRIGHTNESS}, {"contrast", OX_UVC_CONTRAST}, {"hue", OX_UVC_HUE},
    {"saturation", OX_UVC_SATURATION}, {"sharpness", OX_UVC_SHARPNESS}, {"gamma", OX_UVC_GAMMA},
    {"color-enable", OX_UVC_COLOR_ENABLE}, {"white-balance", OX_UVC_WHITE_BALANCE},
    {"backlight-compensation", OX_UVC_BACKLIGHT_COMPENSATION}, {"gain", OX_UVC_GAIN}, {"pan", OX_UVC_PAN},
    {"tilt", OX_UVC_TILT}, {"roll", OX_UVC_ROLL}, {"zoom", OX_UVC_ZOOM}, {"exposure", OX_UVC_EXPOSURE},
    {"iris", OX_UVC_IRIS}, {"focus", OX_UVC_FOCUS},
}};

// Some names, such as brightness, also appear in kUvcProperties. Each command searches only its
// own table, so the shared names do not clash.
inline constexpr std::array<std::pair<const char*, OX_ISP_IMAGE_PROPERTIES>, 25> kIspProperties = {{
    {"brightness", OX_ISP_BRIGHTNESS}, {"contrast", OX_ISP_CONTRAST}, {"saturation", OX_ISP_SATURATION},
    {"white-balance-mode", OX_ISP_WHITE_BALANCE_MODE},
    {"white-balance-temperature", OX_ISP_WHITE_BALANCE_TEMPERATURE}, {"exposure-mode", OX_ISP_EXPOSURE_MODE},
    {"exposure-time", OX_ISP_EXPOSURE_TIME}, {"exposure-min-time", OX_ISP_EXPOSURE_MIN_TIME},
    {"exposure-max-time", OX_ISP_EXPOSURE_MAX_TIME}, {"gain", OX_ISP_GAIN}, {"gamma", OX_ISP_GAMMA},
    {"sharpness", OX_ISP_SHARPNESS}, {"backlight-compensation", OX_ISP_BACKLIGHT_COMPENSATION},
    {"special-effect", OX_ISP_SPECIAL_EFFECT}, {"denoise", OX_ISP_DENOISE}, {"flip", OX_ISP_FLIP},
    {"pan", OX_ISP_PAN}, {"tilt", OX_ISP_TILT}, {"zoom", OX_ISP_ZOOM}, {"flick", OX_ISP_FLICK},
    {"jpeg-quality", OX_ISP_JPEG_QUALITY}, {"reserved-21", OX_ISP_RESERVED_21}, {"ehdr-mode", OX_ISP_EHDR_MODE},
    {"ehdr-minimum", OX_ISP_EHDR_MINIMUM}, {"ehdr-maximum", OX_ISP_EHDR_MAXIMUM},
}};

// Any value other than the four listed, OX_FORMAT_NONE included, gives "NONE".
inline std::string FormatName(OX_IMAGE_FORMAT format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "YUY2";
    case OX_FORMAT_UYVY: return "UYVY";
    case OX_FORMAT_NV12: return "NV12";
    case OX_FORMAT_MJPG: return "MJPG";
    default: return "NONE";
  }
}

// Any value other than the four listed speeds gives "NA".
inline std::string SpeedName(int speed) {
  switch (speed) {
    case OX_USB_LOW_SPEED: return "LowSpeed";
    case OX_USB_FULL_SPEED: return "FullSpeed";
    case OX_USB_HIGH_SPEED: return "HighSpeed";
    case OX_USB_SUPER_SPEED: return "SuperSpeed";
    default: return "NA";
  }
}

// Every type other than the two named products is shown as "UVC".
inline std::string FamilyName(OX_CAMERA_PRODUCT_TYPE type) {
  switch (type) {
    case OX_PRODUCT_OCI: return "PAXI";
    case OX_PRODUCT_OCS: return "PAXS";
    default: return "UVC";
  }
}

// "XXXX:YYYY" from a hardware ID "vid_XXXX&pid_YYYY"; empty for anything shorter.
inline std::string VidPid(const std::string& hardwareId) {
  // The fixed offsets take characters 4-7 and 13-16 without checking the prefix or the case:
  // "vid_1234&pid_abcd" gives "1234:abcd", and any string of 17 or more characters is sliced the
  // same way.
  return hardwareId.size() >= 17 ? hardwareId.substr(4, 4) + ":" + hardwareId.substr(13, 4) : "";
}

}  // namespace oxcam
