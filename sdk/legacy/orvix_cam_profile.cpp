// OrvixCam: the legacy profile document and applying it to the camera.

#include "common/format_name.h"
#include "common/legacy_logger.h"
#include "legacy/legacy_guard.h"
#include "common/regular_file.h"
#include "legacy/cam_ctrl.h"
#include "legacy/orvix_cam_state.h"

namespace {

using nlohmann::json;

// AWB_MODE true maps to 15 and false to 7; RecoverDefaultSetting also uses 15 as its default.
constexpr int kAwbAuto = 15;
constexpr int kAwbManual = 7;

// Throws json::exception when a member the profile needs is missing or of the wrong type.
void CheckDocument(const json& document) {
  // Only the members every profile needs are checked; the ISP and UVC sections are read when
  // applied, so a load succeeds without them.
  document.at("ControlMode").get<std::string>();
  const json& stream = document.at("CameraProfile");
  stream.at("Width").get<int>();
  stream.at("Height").get<int>();
  stream.at("Framerate").get<int>();
  stream.at("PixelFormat").get<std::string>();
}

int Load(OrvixCamState& state, const std::string& text, const char* caller) {
  try {
    // A parse or check failure keeps the previous profile, because the state is replaced only
    // after both pass.
    json document = json::parse(text);
    CheckDocument(document);
    std::lock_guard lock(state.mutex);
    state.profile = std::move(document);
    return 0;
  } catch (const json::exception& e) {
    orvix::logging::LegacyError("[%s][%d] LoadProfileSettingFromPath Fail!. %s", caller, __LINE__, e.what());
    return -1;
  }
}

// The loaded document as it is now: a load on another thread may replace it.
json Profile(OrvixCamState& state) {
  std::lock_guard lock(state.mutex);
  // Returns a copy, so the appliers read one consistent document without holding the mutex during
  // device requests.
  return state.profile;
}

// A missing or mistyped key throws json::exception part-way, after the settings before it were
// already sent.
void ApplyIsp(CamCtrl& c, const json& isp) {
  // Each setting is tried whatever the one before did.
  c.SetAutoExposureMode(isp.at("AE_EXP_MODE").get<int>());
  c.SetAutoWhiteBalanceMode(isp.at("AWB_MODE").get<bool>() ? kAwbAuto : kAwbManual);
  c.SetTemperature(isp.at("AWB_TEMP").get<uint16_t>());
  c.SetBacklightCompensation(isp.at("Backlight_Compensation").get<double>());
  c.SetBrightness(isp.at("Brightness").get<double>());
  c.SetContrast(isp.at("Contrast").get<double>());
  c.SetSaturation(isp.at("Saturation").get<double>());
  c.SetGamma(isp.at("Gamma").get<double>());
  c.SetDenoise(isp.at("Denoise").get<double>());
  c.SetSharpening(isp.at("Sharpness").get<double>());
  c.SetFlipMode(isp.at("Flip_Mode").get<int>());
  c.SetEffectMode(isp.at("Effect_Mode").get<int>());
  c.SetDigitalZoomTarget(isp.at("ZoomTarget").get<double>());
  c.SetDigitalZoom_CT_X(isp.at("Zoom_CTX").get<double>());
  c.SetDigitalZoom_CT_Y(isp.at("Zoom_CTY").get<double>());
  c.SetFlickMode(isp.at("Flick_Mode").get<int>());
  c.SetJpegQual(isp.at("Jpeg_Qual").get<uint8_t>());
  // Exposure time and gain are set after the auto-exposure mode.
  c.SetExposureTime(isp.at("AE_EXP_TIME").get<uint32_t>());
  c.SetExposureGain(isp.at("AE_EXP_GAIN").get<uint8_t>());
}

}  // namespace

int OrvixCam::LoadProfileSetting(const char* text) try {
  if (!text) {
    OZ_ERROR("LoadProfileSetting Fail! JSON text is NULL");
    return -1;
  }
  return Load(*state_, text, "OrvixCam::LoadProfileSetting");
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::LoadProfileSettingFromPath(const char* path) try {
  std::string text;
  // A null path is read as an empty path; the read is limited to kMaxProfileFileBytes.
  if (orvix::ReadRegularFile(path ? path : "", orvix::kMaxProfileFileBytes, text) != orvix::FileReadResult::kOk) {
    OZ_ERROR("LoadProfileSettingFromPath Fail!. cannot open %s", path ? path : "(null)");
    return -1;
  }
  return Load(*state_, text, "OrvixCam::LoadProfileSettingFromPath");
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::SetProfileStreamingConfig() try {
  const json profile = Profile(*state_);
  // The profile stays null until a load succeeds.
  if (profile.is_null()) {
    OZ_ERROR("SetProfileStreamingConfig Fail! No profile loaded");
    return -1;
  }
  const json& stream = profile.at("CameraProfile");
  const int width = stream.at("Width").get<int>();
  const int height = stream.at("Height").get<int>();
  const int fps = stream.at("Framerate").get<int>();
  const std::string pixelFormat = stream.at("PixelFormat").get<std::string>();
  std::vector<OzFormat> formats;
  // A failed listing leaves formats empty, which ends in the no-match error below.
  GetCaptureFormatList(formats);
  for (const OzFormat& f : formats) {
    if (f.width == width && f.height == height && f.framerate == fps &&
        pixelFormat == orvix::FormatName(f.format)) {
      OZ_DEBUG("Match the Streaming Profile Setting. [%d]W:%d H:%d FPS:%d Format:%s", f.mediatypeIdx, f.width,
               f.height, f.framerate, pixelFormat.c_str());
      // The result of SetCaptureFormat, a rejection included, is returned as it is.
      return SetCaptureFormat(f);
    }
  }
  OZ_ERROR("SetProfileStreamingConfig Fail! Cannot Match the Streaming Profile Setting. W:%d ", width);
  return -1;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::SetProfileControlConfig() try {
  const json profile = Profile(*state_);
  const auto control = state_->Hold().control;
  if (profile.is_null() || !control) {
    OZ_ERROR("SetProfileControlConfig Fail! No profile loaded or camera not opened");
    return -1;
  }
  // ControlMode must be exactly ISP or UVC; any other text reaches the error at the end.
  const std::string mode = profile.at("ControlMode").get<std::string>();
  try {
    if (mode == "ISP") {
      ApplyIsp(*control, profile.at("ISPProfiles"));
      return 0;
    }
    if (mode == "UVC") {
      const json& uvc = profile.at("UVCProfiles");
      // Each UVC value is read as a long and sent with its flag; the result of SetPropertyValue is
      // not checked, so a rejected property does not stop the ones after it.
      const auto set = [this, &uvc](CAPTURE_PROPETIES property, const char* key, int flag) {
        SetPropertyValue(property, uvc.at(key).get<long>(), flag);
      };
      set(OZ_PROP_BRIGHTNESS, "Brightness", 0);
      set(OZ_PROP_CONTRAST, "Contrast", 0);
      set(OZ_PROP_SATURATION, "Saturation", 0);
      set(OZ_PROP_SHARPNESS, "Sharpness", 0);
      set(OZ_PROP_GAMMA, "Gamma", 0);
      set(OZ_PROP_WHITE_BALANCE, "Temperature", uvc.at("WB_Auto").get<bool>() ? 1 : 0);
      set(OZ_PROP_BACKLIGHT_COMPENSATION, "Backlight_Compensation", 0);
      set(OZ_PROP_GAIN, "Gain", 0);
      set(OZ_PROP_PAN, "Pan", 0);
      set(OZ_PROP_TILT, "Tilt", 0);
      set(OZ_PROP_ZOOM, "Zoom", 0);
      set(OZ_PROP_EXPOSURE, "Exposure", uvc.at("Exp_Auto").get<bool>() ? 1 : 0);
      return 0;
    }
  } catch (const json::exception& e) {
    // A missing or mistyped key in the applied section lands here, after the settings before it
    // were already sent.
    orvix::logging::LegacyError("[%s][%d] LoadProfileSettingFromPath Fail!. %s", "OrvixCam::SetProfileControlConfig",
                                __LINE__, e.what());
    return -1;
  }
  OZ_ERROR("SetProfileControlConfig Fail! Control Mode Fail. Mode:%s", mode.c_str());
  return -1;
} catch (...) {
  return OZ_FAILED(-1);
}
