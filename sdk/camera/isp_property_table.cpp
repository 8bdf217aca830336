/*
 * Builds once, on first use, the table of ISP properties of the own cameras: each property code
 * maps to its profile name, range, step, default, value kind and the camera's getter and setter.
 * Int and Real fill entries of the two value kinds, leaving the accessor pair of the other kind
 * null, so a caller can tell which pair to call. Lookups by code and by profile name both read the
 * same static table.
 */
#include "camera/isp_property_table.h"

#include "camera/ox_orvix_camera.h"

using orvix::Ok;
using orvix::Status;

namespace {

using C = OxOrvixCamera;

IspPropertyRange Int(const char* name, double min, double max, double step, double def, Status (C::*get)(int&, int&),
                     Status (C::*set)(int)) {
  // Integer entries get the int accessors; the double pair stays null.
  return {name, min, max, step, def, kIspValueInteger, 1, get, set, nullptr, nullptr};
}

IspPropertyRange Real(const char* name, double min, double max, double step, double def,
                      Status (C::*get)(double&, int&),
                      Status (C::*set)(double)) {
  // Double entries get the double accessors; the int pair stays null.
  return {name, min, max, step, def, kIspValueDouble, 10, nullptr, nullptr, get, set};
}

// The reserved and eHDR entries have null profile names, so a search by name never returns them.
std::unordered_map<int, IspPropertyRange> Build() {
  return {
      {OX_ISP_BRIGHTNESS, Real("Brightness", -1.0, 1.0, 0.1, 0.0, &C::GetBrightness, &C::SetBrightness)},
      {OX_ISP_CONTRAST, Real("Contrast", -5.0, 5.0, 0.1, 0.0, &C::GetContrast, &C::SetContrast)},
      {OX_ISP_SATURATION, Real("Saturation", 0.0, 5.0, 0.1, 1.0, &C::GetSaturation, &C::SetSaturation)},
      {OX_ISP_WHITE_BALANCE_MODE, Int("WhiteBalanceMode", 0, 1, 1, 1, &C::GetWhiteBalanceMode, &C::SetWhiteBalanceMode)},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE, Int("WhiteBalanceTemperature", 2300, 15000, 1, 5000, &C::GetWhiteBalanceTemperature, &C::SetWhiteBalanceTemperature)},
      {OX_ISP_EXPOSURE_MODE, Int("ExposureMode", 0, 2, 1, 1, &C::GetExposureMode, &C::SetExposureMode)},
      {OX_ISP_EXPOSURE_TIME, Int("ExposureTime", 1, 1000000, 1, 33333, &C::GetExposure, &C::SetExposure)},
      {OX_ISP_EXPOSURE_MIN_TIME, Int("ExposureMinTime", 1, 1000000, 1, 16666, &C::GetExposureMinimum, &C::SetExposureMinimum)},
      {OX_ISP_EXPOSURE_MAX_TIME, Int("ExposureMaxTime", 1, 1000000, 1, 66666, &C::GetExposureMaximum, &C::SetExposureMaximum)},
      {OX_ISP_GAIN, Int("ExposureGain", 1, 64, 1, 1, &C::GetGain, &C::SetGain)},
      {OX_ISP_GAMMA, Real("Gamma", 0.4, 7.9, 0.1, 2.2, &C::GetGamma, &C::SetGamma)},
      {OX_ISP_SHARPNESS, Real("Sharpness", -2.0, 2.0, 0.1, 0.0, &C::GetSharpness, &C::SetSharpness)},
      {OX_ISP_BACKLIGHT_COMPENSATION, Real("BacklightCompensation", -15.0, 15.0, 0.1, 1.0, &C::GetBacklightCompensation, &C::SetBacklightCompensation)},
      {OX_ISP_SPECIAL_EFFECT, Int("SpecialEffectMode", 0, 4, 1, 0, &C::GetSpecialEffects, &C::SetSpecialEffects)},
      {OX_ISP_DENOISE, Real("Denoise", -2.0, 2.0, 0.1, 0.0, &C::GetDenoise, &C::SetDenoise)},
      {OX_ISP_FLIP, Int("FlipMode", 0, 3, 1, 0, &C::GetFlip, &C::SetFlip)},
      {OX_ISP_PAN, Real("Pan", 0.0, 1.0, 0.1, 0.5, &C::GetPan, &C::SetPan)},
      {OX_ISP_TILT, Real("Tilt", 0.0, 1.0, 0.1, 0.5, &C::GetTilt, &C::SetTilt)},
      {OX_ISP_ZOOM, Real("Zoom", 1.0, 8.0, 0.1, 1.0, &C::GetDigitalZoom, &C::SetDigitalZoom)},
      {OX_ISP_FLICK, Int("FlickMode", 0, 3, 1, 0, &C::GetFlickMode, &C::SetFlickMode)},
      {OX_ISP_JPEG_QUALITY, Int("JpegQual", 0, 255, 1, 233, &C::GetJPEGQuality, &C::SetJPEGQuality)},
      {OX_ISP_RESERVED_21, Int(nullptr, 0, 3, 1, 0, &C::GetReservedProperty, &C::SetReservedProperty)},
      {OX_ISP_EHDR_MODE, Int(nullptr, 0, 1, 1, 0, &C::GeteHDRMode, &C::SeteHDRMode)},
      {OX_ISP_EHDR_MINIMUM, Int(nullptr, 1, 4, 1, 1, &C::GeteHDRMinimum, &C::SeteHDRMinimum)},
      {OX_ISP_EHDR_MAXIMUM, Int(nullptr, 1, 4, 1, 4, &C::GeteHDRMaximum, &C::SeteHDRMaximum)},
  };
}

}  // namespace

const std::unordered_map<int, IspPropertyRange>& IspPropertyTable() {
  // The function-local static is built once, even with concurrent first calls, and lives until the
  // program ends.
  static const std::unordered_map<int, IspPropertyRange> table = Build();
  return table;
}

const IspPropertyRange* FindIspProperty(int property) {
  const auto& table = IspPropertyTable();
  const auto it = table.find(property);
  // The pointer is into the static table and stays valid; an unknown code gives null.
  return it == table.end() ? nullptr : &it->second;
}

int IspPropertyByProfileName(std::string_view name) {
  for (const auto& [property, range] : IspPropertyTable()) {
    // Null names are skipped before the comparison would read them; the shown names are distinct,
    // so at most one entry matches.
    if (range.profileName && range.profileName == name) return property;
  }
  // A name that no entry has, the empty one included, gives -1.
  return -1;
}
