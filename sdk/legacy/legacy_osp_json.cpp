/*
 * Converts the on-camera profile record to and from the legacy "OTPProfile" JSON document.
 * Rendering copies the bytes into an OspRecord and takes the stream format and UVC values from the
 * current profile renderer. The ISP values are read straight from record offsets through
 * little-endian helpers and fixed-point decoders. Parsing works on a copy of the caller's record
 * and writes it back only after every member has been read, so a missing or out-of-range member
 * throws and leaves the record unchanged. Bytes without a member in the document keep their old
 * values.
 */
#include "legacy/legacy_osp_json.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "profile/osp_profile_json.h"
#include "profile/osp_record.h"
#include "protocol/fixed_point.h"

namespace orvix::legacy {
namespace {

using nlohmann::json;
using namespace orvix::osp;
namespace fx = orvix::fixed;

constexpr const char* kRoot = "OTPProfile";

// Little-endian: bytes 0x34, 0x12 at `at` give 0x1234. U32 puts the word at `at` in the low half
// and the word at `at + 2` in the high half.
uint16_t U16(const OzOSPProfile& r, size_t at) { return static_cast<uint16_t>(r.bytes[at] | r.bytes[at + 1] << 8); }
uint32_t U32(const OzOSPProfile& r, size_t at) { return U16(r, at) | uint32_t{U16(r, at + 2)} << 16; }

void Put16(OzOSPProfile& r, size_t at, uint16_t value) {
  r.bytes[at] = static_cast<uint8_t>(value);
  r.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(OzOSPProfile& r, size_t at, uint32_t value) {
  Put16(r, at, static_cast<uint16_t>(value));
  Put16(r, at + 2, static_cast<uint16_t>(value >> 16));
}

// An integer member as T. A fraction is cut as before, but a number beyond T's range is refused:
// converting 1e300 to an integer type is undefined.
template <class T>
T Whole(const json& value) {
  // Only floating-point members get the range check. The bounds are widened by one so that
  // fractions still truncate: for uint8_t, 255.7 becomes 255 and -0.5 becomes 0, while 256.0
  // throws. The negated test also rejects NaN.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!(number > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
          number < static_cast<double>(std::numeric_limits<T>::max()) + 1.0)) {
      // This is thrown as an nlohmann json exception, so callers that catch json::exception, such
      // as SetOSPProfileConfig, handle it the same way as a missing member.
      throw json::out_of_range::create(406, "number out of range", &value);
    }
  }
  return value.get<T>();
}

// UYVY and YUY2 map to the same code, and any other name, including an empty one, maps to 0.
uint8_t FormatCode(std::string_view name) {
  if (name == "UYVY" || name == "YUY2") return kFormatYuv422;
  return name == "MJPG" ? kFormatMjpg : 0;
}

}  // namespace

std::string RenderOspDocument(const OzOSPProfile& r) {
  // The format and the UVC control units as the current profile document gives them.
  OspRecord record{};
  std::copy(std::begin(r.bytes), std::end(r.bytes), record.begin());
  const json current = json::parse(RenderOspProfile(record, false));
  const json& stream = current.at("CameraProfile");
  const json& uvc = current.at("UVCProfiles");

  json profile = json::object();
  profile["ProfileName"] = "OSPProfile";
  // The name fields are fixed, and the product, date and serial fields are always empty strings.
  profile["ProductName"] = "";
  profile["GenerateDate"] = "";
  profile["SerialNumber"] = "";
  profile["ControlMode"] = "ISP";
  profile["CameraProfile"] = {{"Width", stream.at("Width")},
                              {"Height", stream.at("Height")},
                              {"Framerate", stream.at("Framerate")},
                              {"PixelFormat", stream.at("PixelFormat")}};
  // Exp_Auto and WB_Auto are true only when the current renderer's mode value is exactly 1.
  profile["UVCProfiles"] = {{"Exposure", uvc.at("ExposureTime")},
                            {"Gain", uvc.at("ExposureGain")},
                            {"Exp_Auto", uvc.at("ExposureMode") == 1},
                            {"WB_Auto", uvc.at("WhiteBalanceMode") == 1},
                            {"Temperature", uvc.at("WhiteBalanceTemperature")},
                            {"Brightness", uvc.at("Brightness")},
                            {"Backlight_Compensation", uvc.at("BacklightCompensation")},
                            {"Contrast", uvc.at("Contrast")},
                            {"Saturation", uvc.at("Saturation")},
                            {"Gamma", uvc.at("Gamma")},
                            {"Sharpness", uvc.at("Sharpness")},
                            {"Zoom", uvc.at("Zoom")},
                            {"Pan", uvc.at("Pan")},
                            {"Tilt", uvc.at("Tilt")}};
  profile["ISPProfiles"] = {{"AE_EXP_TIME", U32(r, kExposureTime)},
                            {"AE_EXP_GAIN", r.bytes[kGain]},
                            {"AE_EXP_MODE", r.bytes[kExposureMode]},
                            {"AWB_MODE", r.bytes[kWhiteBalanceMode] == kWhiteBalanceAutoCode},
                            {"AWB_TEMP", U16(r, kWhiteBalanceTemperature)},
                            {"Brightness", fx::DecodeS3_12(U16(r, kBrightness))},
                            {"Backlight_Compensation", fx::DecodeS7_8(U16(r, kBacklight))},
                            {"Contrast", fx::DecodeS3_12(U16(r, kContrast))},
                            {"Saturation", fx::DecodeS3_12(U16(r, kSaturation))},
                            {"Gamma", fx::DecodeS3_12(U16(r, kGamma))},
                            {"Denoise", fx::DecodeS3_12(U16(r, kDenoise))},
                            {"Sharpness", fx::DecodeS3_12(U16(r, kSharpness))},
                            {"Flip_Mode", r.bytes[kFlip] & 0x3},
                            {"Effect_Mode", r.bytes[kSpecialEffect] & 0xF},
                            {"ZoomTarget", fx::DecodeS7_8(U16(r, kZoom))},
                            {"Zoom_CTX", fx::DecodeS7_8(U16(r, kPan))},
                            {"Zoom_CTY", fx::DecodeS7_8(U16(r, kTilt))},
                            {"Flick_Mode", U16(r, kFlicker)},
                            {"Jpeg_Qual", r.bytes[kJpegQuality]}};
  return json{{kRoot, profile}}.dump();
}

void ParseOspDocument(const std::string& text, OzOSPProfile& out) {
  // A text that is not JSON throws here. Any absent member throws from `at`, and a member of the
  // wrong JSON type throws from `get`, before `out` is touched.
  const json document = json::parse(text);
  const json& profile = document.at(kRoot);
  const json& stream = profile.at("CameraProfile");
  const json& isp = profile.at("ISPProfiles");
  // Everything is read before anything is written: a document missing a member changes nothing.
  OzOSPProfile r = out;
  Put16(r, kWidth, Whole<uint16_t>(stream.at("Width")));
  Put16(r, kHeight, Whole<uint16_t>(stream.at("Height")));
  r.bytes[kFrameRate] = Whole<uint8_t>(stream.at("Framerate"));
  // An unknown pixel format is stored as 0 rather than keeping the old byte.
  r.bytes[kFormat] = FormatCode(stream.at("PixelFormat").get<std::string>());
  Put32(r, kExposureTime, Whole<uint32_t>(isp.at("AE_EXP_TIME")));
  r.bytes[kGain] = Whole<uint8_t>(isp.at("AE_EXP_GAIN"));
  r.bytes[kExposureMode] = Whole<uint8_t>(isp.at("AE_EXP_MODE"));
  r.bytes[kWhiteBalanceMode] = isp.at("AWB_MODE").get<bool>() ? kWhiteBalanceAutoCode : kWhiteBalanceManualCode;
  Put16(r, kWhiteBalanceTemperature, Whole<uint16_t>(isp.at("AWB_TEMP")));
  Put16(r, kBrightness, fx::EncodeS3_12(isp.at("Brightness").get<double>()));
  Put16(r, kBacklight, fx::EncodeS7_8(isp.at("Backlight_Compensation").get<double>()));
  Put16(r, kContrast, fx::EncodeS3_12(isp.at("Contrast").get<double>()));
  Put16(r, kSaturation, fx::EncodeS3_12(isp.at("Saturation").get<double>()));
  Put16(r, kGamma, fx::EncodeS3_12(isp.at("Gamma").get<double>()));
  Put16(r, kDenoise, fx::EncodeS3_12(isp.at("Denoise").get<double>()));
  Put16(r, kSharpness, fx::EncodeS3_12(isp.at("Sharpness").get<double>()));
  // The document value is masked before it is merged: Flip_Mode 5 stores 1 (5 & 3), and
  // Effect_Mode 18 stores 2 (18 & 0xF).
  r.bytes[kFlip] = static_cast<uint8_t>((r.bytes[kFlip] & ~0x3) | (Whole<int>(isp.at("Flip_Mode")) & 0x3));
  r.bytes[kSpecialEffect] =
      static_cast<uint8_t>((r.bytes[kSpecialEffect] & ~0xF) | (Whole<int>(isp.at("Effect_Mode")) & 0xF));
  Put16(r, kZoom, fx::EncodeS7_8(isp.at("ZoomTarget").get<double>()));
  Put16(r, kPan, fx::EncodeS7_8(isp.at("Zoom_CTX").get<double>()));
  Put16(r, kTilt, fx::EncodeS7_8(isp.at("Zoom_CTY").get<double>()));
  Put16(r, kFlicker, Whole<uint16_t>(isp.at("Flick_Mode")));
  r.bytes[kJpegQuality] = Whole<uint8_t>(isp.at("Jpeg_Qual"));
  // This single assignment is the only write to the caller's record.
  out = r;
}

}  // namespace orvix::legacy
