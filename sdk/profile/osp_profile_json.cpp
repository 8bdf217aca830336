#include "profile/osp_profile_json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "profile/osp_record.h"
#include "protocol/feature_codes.h"

namespace {

using namespace orvix::osp;

class Record {
 public:
  explicit Record(const OspRecord& bytes) : bytes_(bytes) {}
  uint8_t U8(size_t at) const { return bytes_[at]; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
  uint32_t U32(size_t at) const { return U16(at) | uint32_t{U16(at + 2)} << 16; }
  // The 32-bit times as the profile document counts them, signed: an erased record's all-ones
  // field reads -1, which a document can carry and write back unchanged, not 4294967295.
  int32_t S32(size_t at) const { return static_cast<int32_t>(U32(at)); }

 private:
  const OspRecord& bytes_;
};

// A signed fixed-point register value times ten, truncated: the integer part counts as negative
// when the register's top bit is set.
int FixedTimesTen(uint16_t raw, int fractionBits) {
  const int whole = (raw >> fractionBits) - (raw > 0x7FFF ? 1 << (16 - fractionBits) : 0);
  const float fraction = static_cast<float>(raw & ((1 << fractionBits) - 1)) / static_cast<float>(1 << fractionBits);
  const float value = static_cast<float>(whole) + fraction;
  return static_cast<int>(std::trunc(static_cast<double>(value) * 10.0));
}
int S7_8(uint16_t raw) { return FixedTimesTen(raw, 8); }
int S3_12(uint16_t raw) { return FixedTimesTen(raw, 12); }

// `raw >> shift`, moved down by `wrap` above `limit`, plus `limit`: the UVC control's unit.
int Centred(uint16_t raw, int shift, int limit, int wrap) {
  int x = raw >> shift;
  if (x > limit) x -= wrap;
  return x + limit;
}

int UvcGamma(uint16_t raw) {
  const int g = (raw >> 12) * 1000 + ((raw & 0xFFF) * 1000) / 4096;
  return (g - 399) / 100;
}

int UvcZoom(uint16_t raw) { return (raw >> 8) * 100 + ((raw & 0xFF) * 100) / 256; }

// Pan and tilt in arc seconds around the centre of the 0..1 range.
int UvcAngle(uint16_t raw) {
  const float degrees = static_cast<float>(raw) * 360.0f / 256.0f;
  return static_cast<int>((degrees - 180.0f) * 3600.0f + 0.5f);
}

int Coded(const orvix::fixed::CodeList& list, uint16_t code) { return list.IndexOf(code).value_or(0); }

const char* PixelFormatName(uint8_t code, bool yuy2) {
  if (code == kFormatYuv422) return yuy2 ? "YUY2" : "UYVY";
  return code == kFormatMjpg ? "MJPG" : "NONE";
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void Member(Writer& writer, const char* key, const char* text) {
  writer.Key(key);
  writer.String(text);
}

void Member(Writer& writer, const char* key, int64_t number) {
  writer.Key(key);
  writer.Int64(number);
}

}  // namespace

std::string RenderOspProfile(const OspRecord& bytes, bool yuy2) {
  const Record r(bytes);
  rapidjson::StringBuffer text;
  Writer w(text);
  w.StartObject();
  Member(w, "ProfileName", "OSPProfile");
  Member(w, "ProductName", "");
  Member(w, "GenerateDate", "");
  Member(w, "ControlMode", "ISP");
  Member(w, "ProfileVersion", "2");

  w.Key("CameraProfile");
  w.StartObject();
  Member(w, "Width", r.U16(kWidth));
  Member(w, "Height", r.U16(kHeight));
  Member(w, "Framerate", r.U8(kFrameRate));
  Member(w, "PixelFormat", PixelFormatName(r.U8(kFormat), yuy2));
  Member(w, "Throughput", r.U16(kThroughput));
  w.EndObject();

  w.Key("UVCProfiles");
  w.StartObject();
  Member(w, "ExposureTime", r.S32(kExposureTime));
  Member(w, "ExposureGain", r.U8(kGain));
  Member(w, "ExposureMode", r.U8(kExposureMode) == kExposureAutoCode ? 1 : 0);
  Member(w, "WhiteBalanceMode", r.U8(kWhiteBalanceMode) == kWhiteBalanceAutoCode ? 1 : 0);
  Member(w, "WhiteBalanceTemperature", r.U16(kWhiteBalanceTemperature));
  Member(w, "BacklightCompensation", Centred(r.U16(kBacklight), 4, 240, 4096));
  Member(w, "Brightness", Centred(r.U16(kBrightness), 8, 16, 256));
  Member(w, "Contrast", Centred(r.U16(kContrast), 12, 5, 16));
  Member(w, "Saturation", r.U16(kSaturation) >> 8);
  Member(w, "Gamma", UvcGamma(r.U16(kGamma)));
  Member(w, "Sharpness", Centred(r.U16(kSharpness), 8, 32, 256));
  Member(w, "Zoom", UvcZoom(r.U16(kZoom)));
  Member(w, "Pan", UvcAngle(r.U16(kPan)));
  Member(w, "Tilt", UvcAngle(r.U16(kTilt)));
  w.EndObject();

  w.Key("ISPProfiles");
  w.StartObject();
  Member(w, "ExposureTime", r.S32(kExposureTime));
  Member(w, "ExposureMinTime", r.S32(kExposureMin));
  Member(w, "ExposureMaxTime", r.S32(kExposureMax));
  Member(w, "ExposureGain", r.U8(kGain));
  Member(w, "ExposureMode", Coded(kExposureModeList, r.U8(kExposureMode)));
  Member(w, "WhiteBalanceMode", Coded(kWhiteBalanceModeList, r.U8(kWhiteBalanceMode)));
  Member(w, "WhiteBalanceTemperature", r.U16(kWhiteBalanceTemperature));
  Member(w, "BacklightCompensation", S7_8(r.U16(kBacklight)));
  Member(w, "Brightness", S3_12(r.U16(kBrightness)));
  Member(w, "Contrast", S3_12(r.U16(kContrast)));
  Member(w, "Saturation", S3_12(r.U16(kSaturation)));
  Member(w, "Gamma", S3_12(r.U16(kGamma)));
  Member(w, "Denoise", S3_12(r.U16(kDenoise)));
  Member(w, "Sharpness", S3_12(r.U16(kSharpness)));
  Member(w, "FlipMode", r.U8(kFlip) & 0x3);
  Member(w, "SpecialEffectMode", Coded(kSpecialEffectList, r.U8(kSpecialEffect) & 0xF));
  Member(w, "Zoom", S7_8(r.U16(kZoom)));
  Member(w, "Pan", S7_8(r.U16(kPan)));
  Member(w, "Tilt", S7_8(r.U16(kTilt)));
  Member(w, "FlickMode", Coded(kFlickerList, r.U16(kFlicker)));
  Member(w, "JpegQual", r.U8(kJpegQuality));
  w.EndObject();

  w.EndObject();
  return {text.GetString(), text.GetSize()};
}
