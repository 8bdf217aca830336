#include "camera/isp_property_table.h"

#include "camera/ox_orvix_camera.h"

namespace {

using C = OxOrvixCamera;

IspPropertyRange Int(double min, double max, double step, double def, int (C::*get)(int&, int&),
                     int (C::*set)(int)) {
  return {min, max, step, def, kIspValueInteger, 1, get, set, nullptr, nullptr};
}

IspPropertyRange Real(double min, double max, double step, double def, int (C::*get)(double&, int&),
                      int (C::*set)(double)) {
  return {min, max, step, def, kIspValueDouble, 10, nullptr, nullptr, get, set};
}

std::unordered_map<int, IspPropertyRange> Build() {
  return {
      {OX_ISP_BRIGHTNESS, Real(-1.0, 1.0, 0.1, 0.0, &C::GetBrightness, &C::SetBrightness)},
      {OX_ISP_CONTRAST, Real(-5.0, 5.0, 0.1, 0.0, &C::GetContrast, &C::SetContrast)},
      {OX_ISP_SATURATION, Real(0.0, 5.0, 0.1, 1.0, &C::GetSaturation, &C::SetSaturation)},
      {OX_ISP_WHITE_BALANCE_MODE, Int(0, 1, 1, 1, &C::GetWhiteBalanceMode, &C::SetWhiteBalanceMode)},
      {OX_ISP_WHITE_BALANCE_TEMPERATURE,
       Int(2300, 15000, 1, 5000, &C::GetWhiteBalanceTemperature, &C::SetWhiteBalanceTemperature)},
      {OX_ISP_EXPOSURE_MODE, Int(0, 2, 1, 1, &C::GetExposureMode, &C::SetExposureMode)},
      {OX_ISP_EXPOSURE_TIME, Int(1, 1000000, 1, 33333, &C::GetExposure, &C::SetExposure)},
      {OX_ISP_EXPOSURE_MIN_TIME, Int(1, 1000000, 1, 16666, &C::GetExposureMinimum, &C::SetExposureMinimum)},
      {OX_ISP_EXPOSURE_MAX_TIME, Int(1, 1000000, 1, 66666, &C::GetExposureMaximum, &C::SetExposureMaximum)},
      {OX_ISP_GAIN, Int(1, 64, 1, 1, &C::GetGain, &C::SetGain)},
      {OX_ISP_GAMMA, Real(0.4, 7.9, 0.1, 2.2, &C::GetGamma, &C::SetGamma)},
      {OX_ISP_SHARPNESS, Real(-2.0, 2.0, 0.1, 0.0, &C::GetSharpness, &C::SetSharpness)},
      {OX_ISP_BACKLIGHT_COMPENSATION,
       Real(-15.0, 15.0, 0.1, 1.0, &C::GetBacklightCompensation, &C::SetBacklightCompensation)},
      {OX_ISP_SPECIAL_EFFECT, Int(0, 4, 1, 0, &C::GetSpecialEffects, &C::SetSpecialEffects)},
      {OX_ISP_DENOISE, Real(-2.0, 2.0, 0.1, 0.0, &C::GetDenoise, &C::SetDenoise)},
      {OX_ISP_FLIP, Int(0, 3, 1, 0, &C::GetFlip, &C::SetFlip)},
      {OX_ISP_PAN, Real(0.0, 1.0, 0.1, 0.5, &C::GetPan, &C::SetPan)},
      {OX_ISP_TILT, Real(0.0, 1.0, 0.1, 0.5, &C::GetTilt, &C::SetTilt)},
      {OX_ISP_ZOOM, Real(1.0, 8.0, 0.1, 1.0, &C::GetDigitalZoom, &C::SetDigitalZoom)},
      {OX_ISP_FLICK, Int(0, 3, 1, 0, &C::GetFlickMode, &C::SetFlickMode)},
      {OX_ISP_JPEG_QUALITY, Int(0, 255, 1, 233, &C::GetJPEGQuality, &C::SetJPEGQuality)},
      {OX_ISP_RESERVED_21, Int(0, 3, 1, 0, &C::GetReservedProperty, &C::SetReservedProperty)},
      {OX_ISP_EHDR_MODE, Int(0, 1, 1, 0, &C::GeteHDRMode, &C::SeteHDRMode)},
      {OX_ISP_EHDR_MINIMUM, Int(1, 4, 1, 1, &C::GeteHDRMinimum, &C::SeteHDRMinimum)},
      {OX_ISP_EHDR_MAXIMUM, Int(1, 4, 1, 4, &C::GeteHDRMaximum, &C::SeteHDRMaximum)},
  };
}

}  // namespace

const std::unordered_map<int, IspPropertyRange>& IspPropertyTable() {
  static const std::unordered_map<int, IspPropertyRange> table = Build();
  return table;
}
