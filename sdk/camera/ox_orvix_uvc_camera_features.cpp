// Reading, checking and writing the feature registers the families describe.
#include <array>
#include <cstdio>

#include "camera/isp_property_table.h"
#include "camera/ox_orvix_uvc_camera.h"
#include "protocol/firmware_version.h"

namespace {

namespace fx = orvix::fixed;

constexpr auto kError = spdlog::level::err;

// First bridge firmware whose exposure loop knows the auto-gain mode.
constexpr const char* kAutoGainBridgeFirmware = "24.07.03.01";

constexpr uint16_t kEhdrModeRegister = 0x52DE;
constexpr uint16_t kEhdrLimitsRegister = 0x71EA;
constexpr uint16_t kEhdrModeCodes[] = {0x0001, 0x7FFF};
constexpr fx::CodeList kEhdrModeList{kEhdrModeCodes};
const IntFeature kEhdrMode{{kEhdrModeRegister, RegisterPath::kWindow}, OX_ISP_EHDR_MODE,
                           "[{}][{}] eHDR Mode Range: {} ~ {}", 0xFFFF, 0, 0, &kEhdrModeList};

// Bits 2..0 hold the minimum number of eHDR exposures, bits 5..3 the maximum.
int EhdrMinimumOf(uint16_t word) { return word & 0x0007; }
int EhdrMaximumOf(uint16_t word) { return (word >> 3) & 0x0007; }

double Decode(RealEncoding encoding, double offset, uint16_t word) {
  switch (encoding) {
    case RealEncoding::kS3_12: return fx::DecodeS3_12(word);
    case RealEncoding::kS7_8: return fx::DecodeS7_8(word);
    case RealEncoding::kU8_8: return fx::DecodeU8_8(word);
    case RealEncoding::kOffsetU4_12: return fx::DecodeOffsetU4_12(word, offset);
    case RealEncoding::kOffsetU8_8: return fx::DecodeOffsetU8_8(word, offset);
  }
  return 0.0;
}

uint16_t Encode(RealEncoding encoding, double offset, double value) {
  switch (encoding) {
    case RealEncoding::kS3_12: return fx::EncodeS3_12(value);
    case RealEncoding::kS7_8: return fx::EncodeS7_8(value);
    case RealEncoding::kU8_8: return fx::EncodeU8_8(value);
    case RealEncoding::kOffsetU4_12: return fx::EncodeOffsetU4_12(value, offset);
    case RealEncoding::kOffsetU8_8: return fx::EncodeOffsetU8_8(value, offset);
  }
  return 0;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

CallSite OxOrvixUVCCamera::Site(const char* method, int line) const {
  return {fmt::format("{}::{}", ClassName(), method), line};
}

#define FAMILY_SITE Site(__func__, __LINE__)

int OxOrvixUVCCamera::ReadWord(WordRegister at, uint16_t& value) {
  if (at.path == RegisterPath::kWindow) return AP1302I2CRead(at.reg, value) == 0 ? 0 : -1;
  std::array<uint8_t, 2> bytes{};
  if (GenericI2CRead(GetISPDeviceAddress(), 2, at.reg, 2, bytes.data()) != 0) return -1;
  value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return 0;
}

int OxOrvixUVCCamera::WriteWord(WordRegister at, uint16_t value) {
  if (at.path == RegisterPath::kWindow) return AP1302I2CWrite(at.reg, value) == 0 ? 0 : -1;
  const std::array<uint8_t, 2> bytes = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return GenericI2CWrite(GetISPDeviceAddress(), 2, at.reg, 2, bytes.data()) == 0 ? 0 : -1;
}

int OxOrvixUVCCamera::ReadDword(const DwordFeature& feature, uint32_t& value) {
  uint16_t high = 0;
  uint16_t low = 0;
  if (ReadWord({feature.high, feature.path}, high) != 0 || ReadWord({feature.low, feature.path}, low) != 0) return -1;
  value = static_cast<uint32_t>(high) << 16 | low;
  return 0;
}

// Both halves are written even when the first fails, so that the camera never keeps a low half
// of the previous value; either failing fails the whole value.
int OxOrvixUVCCamera::WriteDword(const DwordFeature& feature, uint32_t value, const CallSite& site) {
  const int high = WriteWord({feature.high, feature.path}, static_cast<uint16_t>(value >> 16));
  const int low = WriteWord({feature.low, feature.path}, static_cast<uint16_t>(value));
  if (high == 0 && low == 0) return 0;
  LogAt(kError, site, "[{}][{}] Write 0x{:04x}/0x{:04x} Fail!", feature.high, feature.low);
  return -1;
}

bool OxOrvixUVCCamera::InRange(const IntFeature& feature, int value, const CallSite& site) {
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (value >= range.IntMin() && value <= range.IntMax()) return true;
  if (feature.rangeMessage) LogAt(kError, site, feature.rangeMessage, range.IntMin(), range.IntMax());
  return false;
}

int OxOrvixUVCCamera::GetInt(const IntFeature& feature, int& value) {
  uint16_t word = 0;
  if (ReadWord(feature.at, word) != 0) return -1;
  const uint16_t bits = static_cast<uint16_t>((word >> feature.shift) & feature.mask);
  if (!feature.codes) {
    value = bits;
  } else if (const auto index = feature.codes->IndexOf(bits)) {
    value = *index;
  }
  return 0;
}

int OxOrvixUVCCamera::GetInt(const IntFeature& feature, int& value, int& flag) {
  flag = 0;
  return GetInt(feature, value);
}

int OxOrvixUVCCamera::WriteInt(const IntFeature& feature, int value) {
  uint32_t bits = static_cast<uint32_t>(value);
  if (feature.codes) {
    const auto code = feature.codes->CodeOf(value);
    if (!code) return -1;
    bits = *code;
  }
  return WriteWord(feature.at, static_cast<uint16_t>(bits << feature.shift | feature.writeBits));
}

int OxOrvixUVCCamera::SetInt(const IntFeature& feature, int value, const CallSite& site) {
  return InRange(feature, value, site) ? WriteInt(feature, value) : -1;
}

int OxOrvixUVCCamera::ModeFlag(const IntFeature& mode, AutoRule rule, int& flag) {
  int index = -1;
  if (GetInt(mode, index) != 0) {
    if (rule.modeRequired) return -1;
    index = -1;
  }
  flag = (index == rule.index) == rule.whenEqual ? 1 : 0;
  return 0;
}

int OxOrvixUVCCamera::GetGoverned(const IntFeature& feature, const IntFeature& mode, AutoRule rule, int& value,
                                  int& flag) {
  if (ModeFlag(mode, rule, flag) != 0) return -1;
  return GetInt(feature, value);
}

int OxOrvixUVCCamera::GetGoverned(const DwordFeature& feature, const IntFeature& mode, AutoRule rule, int& value,
                                  int& flag) {
  uint32_t read = 0;
  if (ModeFlag(mode, rule, flag) != 0 || ReadDword(feature, read) != 0) return -1;
  value = static_cast<int>(read);
  return 0;
}

int OxOrvixUVCCamera::GetReal(const RealFeature& feature, double& value, int& flag) {
  flag = 0;
  uint16_t word = 0;
  if (ReadWord(feature.at, word) != 0) return -1;
  value = Decode(feature.encoding, feature.offset, word);
  return 0;
}

int OxOrvixUVCCamera::SetReal(const RealFeature& feature, double value, const CallSite& site) {
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (!(value >= range.min && value <= range.max)) {  // NaN is out of range too
    if (feature.rangeMessage) LogAt(kError, site, feature.rangeMessage, range.min, range.max);
    return -1;
  }
  return WriteWord(feature.at, Encode(feature.encoding, feature.offset, value));
}

int OxOrvixUVCCamera::SetDword(const DwordFeature& feature, int value, const CallSite& site) {
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (value < range.IntMin() || value > range.IntMax()) {
    LogAt(kError, site, feature.rangeMessage, range.IntMin(), range.IntMax());
    return -1;
  }
  return WriteDword(feature, static_cast<uint32_t>(value), site);
}

int OxOrvixUVCCamera::ResetCounter(Counter counter, const CallSite& site) {
  const CounterReset& reset = Features().counterReset;
  uint16_t state = 0;
  if (ReadWord(reset.state, state) != 0) return -1;
  if (((state & reset.standbyMask) != 0) == reset.standbyWhenSet) {
    LogAt(kError, site,
          counter == Counter::kTimestamp ? "[{}][{}] Fail to reset the Timestamp. Camera is in standby mode."
                                         : "[{}][{}] Fail to reset the Frame Count. Camera is in standby mode.");
    return -1;
  }
  uint16_t control = 0;
  if (ReadWord(reset.control, control) != 0) return -1;
  const uint16_t bit = counter == Counter::kTimestamp ? kResetTimestampBit : kResetFrameCountBit;
  return WriteWord(reset.control, control | bit);
}

bool OxOrvixUVCCamera::BridgeSupportsAutoGain(const CallSite& site) {
  std::string version;
  if (GetUSBFirmwareVersion(version) != 0 || orvix::CompareFirmwareVersion(version, kAutoGainBridgeFirmware) < 0) {
    LogAt(kError, site, "[{}][{}] UVC version not support AE mode AUTO_GAIN");
    return false;
  }
  return true;
}

std::string OxOrvixUVCCamera::ProductIdText() const {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", Info().productId);
  return text;
}

bool OxOrvixUVCCamera::EhdrAvailable(const char* what, const CallSite& site) const {
  if (SupportsEhdr()) return true;
  LogAt(kError, site, "[{}][{}] eHDR {} is not supported on this device.", what);
  return false;
}

int OxOrvixUVCCamera::GetEhdrLimit(EhdrLimit limit, int& value, int& flag, const CallSite& site) {
  if (!EhdrAvailable(limit == EhdrLimit::kMinimum ? "Min Number" : "Max Number", site)) return -1;
  flag = 0;
  uint16_t word = 0;
  if (ReadWord({kEhdrLimitsRegister, RegisterPath::kWindow}, word) != 0) return -1;
  value = limit == EhdrLimit::kMinimum ? EhdrMinimumOf(word) : EhdrMaximumOf(word);
  return 0;
}

int OxOrvixUVCCamera::SetEhdrLimit(EhdrLimit limit, int value, const CallSite& site) {
  const bool minimum = limit == EhdrLimit::kMinimum;
  if (!EhdrAvailable(minimum ? "Min Number" : "Max Number", site)) return -1;
  const IspPropertyRange& range = *FindIspProperty(minimum ? OX_ISP_EHDR_MINIMUM : OX_ISP_EHDR_MAXIMUM);
  if (value < range.IntMin() || value > range.IntMax()) {
    LogAt(kError, site,
          minimum ? "[{}][{}] eHDR Exposure Min Number Range: {} ~ {}" : "[{}][{}] eHDR Exposure Max Number Range: {} ~ {}",
          range.IntMin(), range.IntMax());
    return -1;
  }
  const WordRegister at{kEhdrLimitsRegister, RegisterPath::kWindow};
  uint16_t word = 0;
  if (ReadWord(at, word) != 0) return -1;
  if (minimum) {
    if (value > EhdrMaximumOf(word)) {
      LogAt(kError, site,
            "[{}][{}] eHDR Exposure Min Number can't set value {} upper than eHDR Exposure Max Number value {}", value,
            EhdrMaximumOf(word));
      return -1;
    }
    return WriteWord(at, static_cast<uint16_t>((word & ~0x0007) | value));
  }
  if (value < EhdrMinimumOf(word)) {
    LogAt(kError, site,
          "[{}][{}] eHDR Exposure Max Number can't set value {} lower than eHDR Exposure Min Number value {}", value,
          EhdrMinimumOf(word));
    return -1;
  }
  return WriteWord(at, static_cast<uint16_t>((word & 0xFFC7) | value << 3));
}

// The feature slots.

int OxOrvixUVCCamera::GetCurrentGain(uint8_t& gain) { return GetNarrow(Features().currentGain, gain); }
int OxOrvixUVCCamera::GetCurrentExposure(uint32_t& exposure) { return ReadDword(Features().currentExposure, exposure); }
int OxOrvixUVCCamera::GetMaxFPS(uint8_t& fps) { return GetNarrow(Features().maxFps, fps); }
int OxOrvixUVCCamera::GetThroughPut(uint16_t& throughput) { return GetNarrow(Features().throughput, throughput); }
int OxOrvixUVCCamera::SetThroughPut(uint16_t throughput) { return WriteInt(Features().throughput, throughput); }
int OxOrvixUVCCamera::GetExposureMode(int& mode, int& flag) { return GetInt(Features().exposureMode, mode, flag); }

int OxOrvixUVCCamera::GetExposure(int& us, int& flag) {
  return GetGoverned(Features().exposure, Features().exposureMode, kExposureTimeAuto, us, flag);
}

int OxOrvixUVCCamera::SetExposure(int us) {
  const IspPropertyRange& range = *FindIspProperty(OX_ISP_EXPOSURE_TIME);
  if (us < range.IntMin() || us > range.IntMax()) {
    LogAt(kError, FAMILY_SITE, "[{}][{}]Exposure Time range: {} ~ {} ms.", range.IntMin(), range.IntMax());
    return -1;
  }
  return WriteDword(Features().exposure, static_cast<uint32_t>(us), FAMILY_SITE);
}

int OxOrvixUVCCamera::GetExposureMinimum(int& us, int& flag) {
  return GetGoverned(Features().exposureMinimum, Features().exposureMode, kExposureLimitsAuto, us, flag);
}
int OxOrvixUVCCamera::SetExposureMinimum(int us) { return SetDword(Features().exposureMinimum, us, FAMILY_SITE); }
int OxOrvixUVCCamera::GetExposureMaximum(int& us, int& flag) {
  return GetGoverned(Features().exposureMaximum, Features().exposureMode, kExposureLimitsAuto, us, flag);
}
int OxOrvixUVCCamera::SetExposureMaximum(int us) { return SetDword(Features().exposureMaximum, us, FAMILY_SITE); }
int OxOrvixUVCCamera::GetGain(int& gain, int& flag) {
  return GetGoverned(Features().gain, Features().exposureMode, kGainAuto, gain, flag);
}
int OxOrvixUVCCamera::SetGain(int gain) { return SetInt(Features().gain, gain, FAMILY_SITE); }

int OxOrvixUVCCamera::GetBacklightCompensation(double& v, int& flag) { return GetReal(Features().backlight, v, flag); }
int OxOrvixUVCCamera::SetBacklightCompensation(double v) { return SetReal(Features().backlight, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetWhiteBalanceMode(int& v, int& flag) { return GetInt(Features().whiteBalanceMode, v, flag); }
int OxOrvixUVCCamera::SetWhiteBalanceMode(int v) { return SetInt(Features().whiteBalanceMode, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetWhiteBalanceTemperature(int& v, int& flag) {
  return GetGoverned(Features().whiteBalanceTemperature, Features().whiteBalanceMode, kWhiteBalanceAuto, v, flag);
}
int OxOrvixUVCCamera::SetWhiteBalanceTemperature(int v) {
  return SetInt(Features().whiteBalanceTemperature, v, FAMILY_SITE);
}
int OxOrvixUVCCamera::GetBrightness(double& v, int& flag) { return GetReal(Features().brightness, v, flag); }
int OxOrvixUVCCamera::SetBrightness(double v) { return SetReal(Features().brightness, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetGamma(double& v, int& flag) { return GetReal(Features().gamma, v, flag); }
int OxOrvixUVCCamera::SetGamma(double v) { return SetReal(Features().gamma, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetSaturation(double& v, int& flag) { return GetReal(Features().saturation, v, flag); }
int OxOrvixUVCCamera::SetSaturation(double v) { return SetReal(Features().saturation, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetContrast(double& v, int& flag) { return GetReal(Features().contrast, v, flag); }
int OxOrvixUVCCamera::SetContrast(double v) { return SetReal(Features().contrast, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetSharpness(double& v, int& flag) { return GetReal(Features().sharpness, v, flag); }
int OxOrvixUVCCamera::SetSharpness(double v) { return SetReal(Features().sharpness, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetDenoise(double& v, int& flag) { return GetReal(Features().denoise, v, flag); }
int OxOrvixUVCCamera::SetDenoise(double v) { return SetReal(Features().denoise, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetDigitalZoom(double& v, int& flag) { return GetReal(Features().zoom, v, flag); }
int OxOrvixUVCCamera::SetDigitalZoom(double v) { return SetReal(Features().zoom, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetPan(double& v, int& flag) { return GetReal(Features().pan, v, flag); }
int OxOrvixUVCCamera::SetPan(double v) { return SetReal(Features().pan, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetTilt(double& v, int& flag) { return GetReal(Features().tilt, v, flag); }
int OxOrvixUVCCamera::SetTilt(double v) { return SetReal(Features().tilt, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetSpecialEffects(int& v, int& flag) { return GetInt(Features().specialEffects, v, flag); }
int OxOrvixUVCCamera::SetSpecialEffects(int v) { return SetInt(Features().specialEffects, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetFlip(int& v, int& flag) { return GetInt(Features().flip, v, flag); }
int OxOrvixUVCCamera::SetFlip(int v) { return SetInt(Features().flip, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetJPEGQuality(int& v, int& flag) { return GetInt(Features().jpegQuality, v, flag); }
int OxOrvixUVCCamera::SetJPEGQuality(int v) { return SetInt(Features().jpegQuality, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GetFlickMode(int& v, int& flag) { return GetInt(Features().flickMode, v, flag); }
int OxOrvixUVCCamera::SetFlickMode(int v) { return SetInt(Features().flickMode, v, FAMILY_SITE); }

int OxOrvixUVCCamera::GetTimestamp(float& seconds) {
  std::array<uint8_t, 8> bytes{};
  if (GenericI2CRead(GetISPDeviceAddress(), 2, Features().timestampRegister, bytes.size(), bytes.data()) != 0) {
    return -1;
  }
  const float whole = static_cast<float>(BigEndian32(bytes.data()));
  const float fraction = static_cast<float>(BigEndian32(bytes.data() + 4)) * 0x1p-32f;
  seconds = whole + fraction;
  return 0;
}

int OxOrvixUVCCamera::ResetTimestamp() { return ResetCounter(Counter::kTimestamp, FAMILY_SITE); }
int OxOrvixUVCCamera::GetFrameCount(uint8_t& count) { return GetNarrow(Features().frameCount, count); }
int OxOrvixUVCCamera::ResetFrameCount() { return ResetCounter(Counter::kFrameCount, FAMILY_SITE); }

int OxOrvixUVCCamera::GeteHDRMode(int& mode, int& flag) {
  if (!EhdrAvailable("Mode", FAMILY_SITE)) return -1;
  return GetInt(kEhdrMode, mode, flag);
}
int OxOrvixUVCCamera::SeteHDRMode(int mode) {
  if (!EhdrAvailable("Mode", FAMILY_SITE)) return -1;
  return SetInt(kEhdrMode, mode, FAMILY_SITE);
}
int OxOrvixUVCCamera::GeteHDRMinimum(int& v, int& flag) {
  return GetEhdrLimit(EhdrLimit::kMinimum, v, flag, FAMILY_SITE);
}
int OxOrvixUVCCamera::SeteHDRMinimum(int v) { return SetEhdrLimit(EhdrLimit::kMinimum, v, FAMILY_SITE); }
int OxOrvixUVCCamera::GeteHDRMaximum(int& v, int& flag) {
  return GetEhdrLimit(EhdrLimit::kMaximum, v, flag, FAMILY_SITE);
}
int OxOrvixUVCCamera::SeteHDRMaximum(int v) { return SetEhdrLimit(EhdrLimit::kMaximum, v, FAMILY_SITE); }
