#include <stdexcept>
#include <string>

#include "camemu/device_config.h"

namespace camemu {

namespace {

std::vector<MediaType> CommonMediaTypes() {
  return {
      {PixelFormat::YUY2, 640, 480, 30, 1},   {PixelFormat::YUY2, 1280, 720, 30, 1},
      {PixelFormat::YUY2, 1920, 1080, 30, 1}, {PixelFormat::UYVY, 1920, 1080, 30, 1},
      {PixelFormat::NV12, 1920, 1080, 30, 1}, {PixelFormat::MJPG, 1280, 720, 30, 1},
      {PixelFormat::MJPG, 1920, 1080, 30, 1},
  };
}

DeviceConfig Paxi() {
  DeviceConfig c;
  c.family = Family::Paxi;
  c.identity = {"PAXI AR0822 Camera", 0x2B7A, 0x0822, "PX0822A1B2C", 3};
  c.mediaTypes = CommonMediaTypes();
  c.sensor = {"AR0822", 0x6C, 0x0091,
              {0x4A, 0x1C, 0x07, 0xE3, 0x90, 0x22, 0x5B, 0x61, 0x0D, 0x8F, 0x3C, 0x74, 0xA5, 0x19,
               0xC2, 0x6E}};
  c.controls = {"brightness", "contrast",   "saturation",
                "sharpness",  "gamma",      "white_balance_temperature",
                "white_balance_temperature_auto", "backlight_compensation", "gain",
                "power_line_frequency", "ae_mode", "exposure_time_absolute",
                "zoom_absolute", "pan_tilt_absolute"};
  return c;
}

DeviceConfig Paxs() {
  DeviceConfig c;
  c.family = Family::Paxs;
  c.identity = {"PAXS AR0234 Camera", 0x2B7A, 0x0234, "PS0234D4E5F", 2};
  c.mediaTypes = CommonMediaTypes();
  c.sensor = {"AR0234", 0x20, 0x0092,
              {0x91, 0x3E, 0x55, 0x08, 0xB7, 0x2D, 0x60, 0xF1, 0x14, 0xC9, 0x7A, 0x03, 0xE6, 0x58,
               0x2B, 0xD0}};
  c.controls = {"brightness", "contrast", "hue", "saturation", "sharpness", "gamma",
                "white_balance_temperature", "white_balance_temperature_auto", "gain",
                "power_line_frequency", "ae_mode", "exposure_time_absolute"};
  // The unlock password the factory provisions the loader with.
  c.mcuPassword = {0x11, 0xB0, 0x99, 0xD5, 0xAD, 0x04, 0x85, 0xE1, 0xC9, 0xF8, 0x11,
                   0x6D, 0xB5, 0x9C, 0x2D, 0x49, 0xE1, 0xA0, 0xC9, 0x05, 0xBD, 0x54,
                   0x35, 0x51, 0xF9, 0x48, 0xA1, 0xFD, 0x25, 0xCC, 0xBD, 0x19};
  return c;
}

DeviceConfig Uvc() {
  DeviceConfig c;
  c.family = Family::Uvc;
  c.identity = {"Generic USB Camera", 0x0C45, 0x6366, "", 2};
  c.mediaTypes = CommonMediaTypes();
  c.mediaTypes.push_back({PixelFormat::RGB24, 640, 480, 30, 1});
  c.controls = {"brightness", "contrast", "hue", "hue_auto", "saturation", "sharpness", "gamma",
                "white_balance_temperature", "white_balance_temperature_auto",
                "backlight_compensation", "gain", "power_line_frequency", "ae_mode",
                "exposure_time_absolute", "focus_absolute", "focus_auto", "iris_absolute",
                "zoom_absolute", "pan_tilt_absolute", "roll_absolute"};
  return c;
}

}  // namespace

DeviceConfig PresetConfig(std::string_view name) {
  if (name == "paxi") return Paxi();
  if (name == "paxs") return Paxs();
  if (name == "uvc") return Uvc();
  throw std::runtime_error("unknown camera preset '" + std::string(name) +
                           "' (known: paxi, paxs, uvc)");
}

}  // namespace camemu
