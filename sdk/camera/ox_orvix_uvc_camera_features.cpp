// Reading, checking and writing the feature registers the families describe.
#include <array>
#include <bit>
#include <cstdio>

#include "camera/isp_property_table.h"
#include "camera/ox_orvix_uvc_camera.h"
#include "common/narrow.h"
#include "protocol/firmware_version.h"

using orvix::Ok;
using orvix::Status;

namespace {

namespace fx = orvix::fixed;

constexpr auto kError = spdlog::level::err;

// First bridge firmware whose exposure loop knows the auto-gain mode.
constexpr const char* kAutoGainBridgeFirmware = "24.07.03.01";

// Both eHDR registers are fixed and reached through the AP1302 window on every family, not through
// the family table.
constexpr uint16_t kEhdrModeRegister = 0x52DE;
constexpr uint16_t kEhdrLimitsRegister = 0x71EA;
// The mode is stored as one of these codes and reported as its index in the list. Mode 0 is
// written as the first code and mode 1 as the second, and WriteInt fails for any other index.
constexpr uint16_t kEhdrModeCodes[] = {0x0001, 0x7FFF};
constexpr fx::CodeList kEhdrModeList{kEhdrModeCodes};
const IntFeature kEhdrMode{{kEhdrModeRegister, RegisterPath::kWindow}, OX_ISP_EHDR_MODE,
                           "[{}][{}] eHDR Mode Range: {} ~ {}", 0xFFFF, 0, 0, &kEhdrModeList};

// Bits 2..0 hold the minimum number of eHDR exposures, bits 5..3 the maximum.
int EhdrMinimumOf(uint16_t word) { return word & 0x0007; }
// Example: a limits word of 0x0022 gives minimum 2 (bits 2..0 = 010) and maximum 4 (bits 5..3 =
// 100).
int EhdrMaximumOf(uint16_t word) { return (word >> 3) & 0x0007; }

// This maps a raw word to a real value by the feature's fixed-point form. Only the two offset
// forms use offset, and an encoding outside the switch decodes as 0.0.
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

// This is the inverse of Decode, used by SetReal; an encoding outside the switch produces 0.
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

// The four bytes are assembled most significant first: {0x00, 0x00, 0x01, 0x02} gives 258.
uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

// The function part of a log prefix is the family's class name plus the public method: ClassName()
// "C" with method SetGain gives "C::SetGain".
CallSite OxOrvixUVCCamera::Site(const char* method, int line) const {
  return {fmt::format("{}::{}", ClassName(), method), line};
}

// __func__ here names the public feature slot, so a check done inside a helper still reports the
// operation the caller invoked, with that slot's line.
#define FAMILY_SITE Site(__func__, __LINE__)

// The direct path reads a two-byte register address and two data bytes, the first being the high
// byte, so bytes {0x12, 0x34} give 0x1234. When the read fails, value is left untouched.
Status OxOrvixUVCCamera::ReadWord(WordRegister at, uint16_t& value) {
  if (at.path == RegisterPath::kWindow) return AP1302I2CRead(at.reg, value);
  std::array<uint8_t, 2> bytes{};
  if (!Ok(GenericI2CRead(GetISPDeviceAddress(), 2, at.reg, 2, bytes.data()))) return Status::kFailed;
  value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return Status::kOk;
}

// This mirrors ReadWord: 0x1234 is sent as {0x12, 0x34}, while window registers go through
// AP1302I2CWrite as a whole word.
Status OxOrvixUVCCamera::WriteWord(WordRegister at, uint16_t value) {
  if (at.path == RegisterPath::kWindow) return AP1302I2CWrite(at.reg, value);
  const std::array<uint8_t, 2> bytes = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return GenericI2CWrite(GetISPDeviceAddress(), 2, at.reg, 2, bytes.data());
}

// It reads the high word then the low word and stops at the first failure, leaving value
// unchanged. High 0x0001 with low 0x86A0 gives 100000.
Status OxOrvixUVCCamera::ReadDword(const DwordFeature& feature, uint32_t& value) {
  uint16_t high = 0;
  uint16_t low = 0;
  if (!Ok(ReadWord({feature.high, feature.path}, high)) || !Ok(ReadWord({feature.low, feature.path}, low))) {
    return Status::kFailed;
  }
  value = static_cast<uint32_t>(high) << 16 | low;
  return Status::kOk;
}

// Both halves are written even when the first fails, so that the camera never keeps a low half
// of the previous value; either failing fails the whole value.
Status OxOrvixUVCCamera::WriteDword(const DwordFeature& feature, uint32_t value, const CallSite& site) {
  const Status high = WriteWord({feature.high, feature.path}, static_cast<uint16_t>(value >> 16));
  const Status low = WriteWord({feature.low, feature.path}, static_cast<uint16_t>(value));
  if (Ok(high) && Ok(low)) return Status::kOk;
  // The site fills the leading "[{}][{}]" and the two register addresses fill the rest.
  LogAt(kError, site, "[{}][{}] Write 0x{:04x}/0x{:04x} Fail!", feature.high, feature.low);
  return Status::kFailed;
}

// feature.property must be in the ISP property table, because the lookup result is dereferenced
// directly. Both bounds are inclusive, and a feature with no rangeMessage is refused without a
// log.
bool OxOrvixUVCCamera::InRange(const IntFeature& feature, int value, const CallSite& site) {
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (value >= range.IntMin() && value <= range.IntMax()) return true;
  if (feature.rangeMessage) LogAt(kError, site, feature.rangeMessage, range.IntMin(), range.IntMax());
  return false;
}

// The field is (word >> shift) & mask: word 0x0130 with shift 4 and mask 0xF gives 3. With a code
// list, the field is looked up and its index, not the raw code, is reported.
Status OxOrvixUVCCamera::GetInt(const IntFeature& feature, int& value) {
  uint16_t word = 0;
  if (!Ok(ReadWord(feature.at, word))) return Status::kFailed;
  const uint16_t bits = static_cast<uint16_t>((word >> feature.shift) & feature.mask);
  if (!feature.codes) {
    value = bits;
  } else if (const auto index = feature.codes->IndexOf(bits)) {
    value = *index;
  }
  return Status::kOk;
}

// flag is cleared before the read, so it is 0 even when the read fails.
Status OxOrvixUVCCamera::GetInt(const IntFeature& feature, int& value, int& flag) {
  flag = 0;
  return GetInt(feature, value);
}

// Without a code list the value is written as it is. With one, value is an index that CodeOf turns
// into the stored code, and an index the list lacks fails.
Status OxOrvixUVCCamera::WriteInt(const IntFeature& feature, int value) {
  int64_t bits = value;
  if (feature.codes) {
    const auto code = feature.codes->CodeOf(value);
    if (!code) return Status::kFailed;
    bits = *code;
  }
  // The field is what reads back: a wider value would leave other bits than asked (a throughput of
  // 1024 in a 10-bit field is 0).
  if (!orvix::FitsBits(bits, static_cast<unsigned>(std::bit_width(feature.mask)))) {
    orvix::logging::Log(kError, "Value {} does not fit register 0x{:04X}: 0 ~ {}", value, feature.at.reg, feature.mask);
    return Status::kFailed;
  }
  // The whole word is written, not merged with what the register holds: bits outside the field
  // become 0 except writeBits. Field 3 with shift 4 and writeBits 0x0001 writes 0x0031.
  return WriteWord(feature.at, static_cast<uint16_t>(bits << feature.shift | feature.writeBits));
}

// The range check comes before code mapping, so the range applies to the index a caller sees, not
// to raw codes.
Status OxOrvixUVCCamera::SetInt(const IntFeature& feature, int value, const CallSite& site) {
  return InRange(feature, value, site) ? WriteInt(feature, value) : Status::kFailed;
}

// Starting at -1 means an unlisted mode code, which GetInt leaves untouched, matches no index.
// With whenEqual true and rule.index 0, mode index 0 gives flag 1 and any other index gives flag
// 0.
Status OxOrvixUVCCamera::ModeFlag(const IntFeature& mode, AutoRule rule, int& flag) {
  int index = -1;
  if (!Ok(GetInt(mode, index))) {
    // A failed mode read is tolerated unless the rule requires the mode; the flag is then computed
    // as for an unknown mode.
    if (rule.modeRequired) return Status::kFailed;
    index = -1;
  }
  flag = (index == rule.index) == rule.whenEqual ? 1 : 0;
  return Status::kOk;
}

Status OxOrvixUVCCamera::GetGoverned(const IntFeature& feature, const IntFeature& mode, AutoRule rule, int& value,
                                     int& flag) {
  // The mode is read first, so a failure there under a required rule stops before the value is
  // read.
  if (!Ok(ModeFlag(mode, rule, flag))) return Status::kFailed;
  return GetInt(feature, value);
}

Status OxOrvixUVCCamera::GetGoverned(const DwordFeature& feature, const IntFeature& mode, AutoRule rule, int& value,
                                     int& flag) {
  uint32_t read = 0;
  if (!Ok(ModeFlag(mode, rule, flag)) || !Ok(ReadDword(feature, read))) return Status::kFailed;
  // A two-word value above the int maximum comes back negative: 0x80000000 becomes the int
  // minimum.
  value = static_cast<int>(read);
  return Status::kOk;
}

// flag is set to 0 before the read, so it stays 0 on failure, and value is then left unchanged.
Status OxOrvixUVCCamera::GetReal(const RealFeature& feature, double& value, int& flag) {
  flag = 0;
  uint16_t word = 0;
  if (!Ok(ReadWord(feature.at, word))) return Status::kFailed;
  value = Decode(feature.encoding, feature.offset, word);
  return Status::kOk;
}

Status OxOrvixUVCCamera::SetReal(const RealFeature& feature, double value, const CallSite& site) {
  // Real features are compared against the property's real bounds, not the integer bounds that
  // InRange uses.
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (!(value >= range.min && value <= range.max)) {  // NaN is out of range too
    if (feature.rangeMessage) LogAt(kError, site, feature.rangeMessage, range.min, range.max);
    return Status::kFailed;
  }
  // The encoded word replaces the whole register.
  return WriteWord(feature.at, Encode(feature.encoding, feature.offset, value));
}

// This is the same inclusive integer check as InRange, applied to a two-word value that WriteDword
// then splits into its high and low words.
Status OxOrvixUVCCamera::SetDword(const DwordFeature& feature, int value, const CallSite& site) {
  const IspPropertyRange& range = *FindIspProperty(feature.property);
  if (value < range.IntMin() || value > range.IntMax()) {
    LogAt(kError, site, feature.rangeMessage, range.IntMin(), range.IntMax());
    return Status::kFailed;
  }
  return WriteDword(feature, static_cast<uint32_t>(value), site);
}

// The reset is refused while the camera is in standby, as shown by the family's state register and
// mask; standbyWhenSet says whether a set bit or a clear bit means standby.
Status OxOrvixUVCCamera::ResetCounter(Counter counter, const CallSite& site) {
  const CounterReset& reset = Features().counterReset;
  uint16_t state = 0;
  if (!Ok(ReadWord(reset.state, state))) return Status::kFailed;
  if (((state & reset.standbyMask) != 0) == reset.standbyWhenSet) {
    LogAt(kError, site,
          counter == Counter::kTimestamp ? "[{}][{}] Fail to reset the Timestamp. Camera is in standby mode."
                                         : "[{}][{}] Fail to reset the Frame Count. Camera is in standby mode.");
    return Status::kFailed;
  }
  // This is a read-modify-write: the reset bit is added to the control word without clearing bits
  // already set. Standby is checked before the control register is touched.
  uint16_t control = 0;
  if (!Ok(ReadWord(reset.control, control))) return Status::kFailed;
  const uint16_t bit = counter == Counter::kTimestamp ? kResetTimestampBit : kResetFrameCountBit;
  return WriteWord(reset.control, control | bit);
}

// A bridge whose version cannot be read counts as too old. Otherwise a version equal to the gate
// or later by CompareFirmwareVersion passes.
bool OxOrvixUVCCamera::BridgeSupportsAutoGain(const CallSite& site) {
  std::string version;
  if (!Ok(GetUSBFirmwareVersion(version)) || orvix::CompareFirmwareVersion(version, kAutoGainBridgeFirmware) < 0) {
    LogAt(kError, site, "[{}][{}] UVC version not support AE mode AUTO_GAIN");
    return false;
  }
  return true;
}

// %04x pads to four digits: product id 0x1a gives "001a".
std::string OxOrvixUVCCamera::ProductIdText() const {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", Info().productId);
  return text;
}

// what fills the third placeholder, so the log names the eHDR part that was asked for.
bool OxOrvixUVCCamera::EhdrAvailable(const char* what, const CallSite& site) const {
  if (SupportsEhdr()) return true;
  LogAt(kError, site, "[{}][{}] eHDR {} is not supported on this device.", what);
  return false;
}

// Availability is checked before flag is cleared, so an unsupported device leaves flag unchanged.
Status OxOrvixUVCCamera::GetEhdrLimit(EhdrLimit limit, int& value, int& flag, const CallSite& site) {
  if (!EhdrAvailable(limit == EhdrLimit::kMinimum ? "Min Number" : "Max Number", site)) return Status::kFailed;
  flag = 0;
  uint16_t word = 0;
  if (!Ok(ReadWord({kEhdrLimitsRegister, RegisterPath::kWindow}, word))) return Status::kFailed;
  value = limit == EhdrLimit::kMinimum ? EhdrMinimumOf(word) : EhdrMaximumOf(word);
  return Status::kOk;
}

// Minimum is kept no greater than maximum by reading the shared word and checking the new value
// against the other field before writing.
Status OxOrvixUVCCamera::SetEhdrLimit(EhdrLimit limit, int value, const CallSite& site) {
  const bool minimum = limit == EhdrLimit::kMinimum;
  if (!EhdrAvailable(minimum ? "Min Number" : "Max Number", site)) return Status::kFailed;
  const IspPropertyRange& range = *FindIspProperty(minimum ? OX_ISP_EHDR_MINIMUM : OX_ISP_EHDR_MAXIMUM);
  if (value < range.IntMin() || value > range.IntMax()) {
    LogAt(kError, site,
          minimum ? "[{}][{}] eHDR Exposure Min Number Range: {} ~ {}" : "[{}][{}] eHDR Exposure Max Number Range: {} ~ {}",
          range.IntMin(), range.IntMax());
    return Status::kFailed;
  }
  const WordRegister at{kEhdrLimitsRegister, RegisterPath::kWindow};
  uint16_t word = 0;
  if (!Ok(ReadWord(at, word))) return Status::kFailed;
  if (minimum) {
    // Example: word 0x0022 holds minimum 2 and maximum 4. A new minimum of 5 is refused, while 3
    // writes (0x0022 & ~0x0007) | 3 = 0x0023.
    if (value > EhdrMaximumOf(word)) {
      LogAt(kError, site,
            "[{}][{}] eHDR Exposure Min Number can't set value {} upper than eHDR Exposure Max Number value {}", value,
            EhdrMaximumOf(word));
      return Status::kFailed;
    }
    return WriteWord(at, static_cast<uint16_t>((word & ~0x0007) | value));
  }
  if (value < EhdrMinimumOf(word)) {
    LogAt(kError, site,
          "[{}][{}] eHDR Exposure Max Number can't set value {} lower than eHDR Exposure Min Number value {}", value,
          EhdrMinimumOf(word));
    return Status::kFailed;
  }
  // value is not masked to three bits, so only the property range keeps it inside bits 5..3. A new
  // maximum of 6 on 0x0022 writes 0x0002 | 0x0030 = 0x0032.
  return WriteWord(at, static_cast<uint16_t>((word & 0xFFC7) | value << 3));
}

// The feature slots.

Status OxOrvixUVCCamera::GetCurrentGain(uint8_t& gain) { return GetNarrow(Features().currentGain, gain); }
// This returns the raw two-word value, with no flag or range check.
Status OxOrvixUVCCamera::GetCurrentExposure(uint32_t& exposure) {
  return ReadDword(Features().currentExposure, exposure);
}
Status OxOrvixUVCCamera::GetMaxFPS(uint8_t& fps) { return GetNarrow(Features().maxFps, fps); }
Status OxOrvixUVCCamera::GetThroughPut(uint16_t& throughput) { return GetNarrow(Features().throughput, throughput); }
// There is no range check: only the field width in WriteInt bounds the value.
Status OxOrvixUVCCamera::SetThroughPut(uint16_t throughput) { return WriteInt(Features().throughput, throughput); }
Status OxOrvixUVCCamera::GetExposureMode(int& mode, int& flag) { return GetInt(Features().exposureMode, mode, flag); }

// flag comes from the exposure mode through kExposureTimeAuto. The same mode governs the exposure
// limits and the gain, each with its own rule.
Status OxOrvixUVCCamera::GetExposure(int& us, int& flag) {
  return GetGoverned(Features().exposure, Features().exposureMode, kExposureTimeAuto, us, flag);
}

// This checks OX_ISP_EXPOSURE_TIME directly, with its own message, instead of going through
// SetDword, then writes the table's two-word exposure register.
Status OxOrvixUVCCamera::SetExposure(int us) {
  const IspPropertyRange& range = *FindIspProperty(OX_ISP_EXPOSURE_TIME);
  if (us < range.IntMin() || us > range.IntMax()) {
    LogAt(kError, FAMILY_SITE, "[{}][{}]Exposure Time range: {} ~ {} ms.", range.IntMin(), range.IntMax());
    return Status::kFailed;
  }
  return WriteDword(Features().exposure, static_cast<uint32_t>(us), FAMILY_SITE);
}

Status OxOrvixUVCCamera::GetExposureMinimum(int& us, int& flag) {
  return GetGoverned(Features().exposureMinimum, Features().exposureMode, kExposureLimitsAuto, us, flag);
}
Status OxOrvixUVCCamera::SetExposureMinimum(int us) { return SetDword(Features().exposureMinimum, us, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetExposureMaximum(int& us, int& flag) {
  return GetGoverned(Features().exposureMaximum, Features().exposureMode, kExposureLimitsAuto, us, flag);
}
Status OxOrvixUVCCamera::SetExposureMaximum(int us) { return SetDword(Features().exposureMaximum, us, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetGain(int& gain, int& flag) {
  return GetGoverned(Features().gain, Features().exposureMode, kGainAuto, gain, flag);
}
Status OxOrvixUVCCamera::SetGain(int gain) { return SetInt(Features().gain, gain, FAMILY_SITE); }

Status OxOrvixUVCCamera::GetBacklightCompensation(double& v, int& flag) {
  return GetReal(Features().backlight, v, flag);
}
Status OxOrvixUVCCamera::SetBacklightCompensation(double v) { return SetReal(Features().backlight, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetWhiteBalanceMode(int& v, int& flag) { return GetInt(Features().whiteBalanceMode, v, flag); }
Status OxOrvixUVCCamera::SetWhiteBalanceMode(int v) { return SetInt(Features().whiteBalanceMode, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetWhiteBalanceTemperature(int& v, int& flag) {
  return GetGoverned(Features().whiteBalanceTemperature, Features().whiteBalanceMode, kWhiteBalanceAuto, v, flag);
}
// The write does not consult the white balance mode; only the getter reports that mode, through
// flag.
Status OxOrvixUVCCamera::SetWhiteBalanceTemperature(int v) {
  return SetInt(Features().whiteBalanceTemperature, v, FAMILY_SITE);
}
// GetReal always reports flag 0 for these real features, and each setter writes the whole encoded
// word after a range check against real bounds.
Status OxOrvixUVCCamera::GetBrightness(double& v, int& flag) { return GetReal(Features().brightness, v, flag); }
Status OxOrvixUVCCamera::SetBrightness(double v) { return SetReal(Features().brightness, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetGamma(double& v, int& flag) { return GetReal(Features().gamma, v, flag); }
Status OxOrvixUVCCamera::SetGamma(double v) { return SetReal(Features().gamma, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetSaturation(double& v, int& flag) { return GetReal(Features().saturation, v, flag); }
Status OxOrvixUVCCamera::SetSaturation(double v) { return SetReal(Features().saturation, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetContrast(double& v, int& flag) { return GetReal(Features().contrast, v, flag); }
Status OxOrvixUVCCamera::SetContrast(double v) { return SetReal(Features().contrast, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetSharpness(double& v, int& flag) { return GetReal(Features().sharpness, v, flag); }
Status OxOrvixUVCCamera::SetSharpness(double v) { return SetReal(Features().sharpness, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetDenoise(double& v, int& flag) { return GetReal(Features().denoise, v, flag); }
Status OxOrvixUVCCamera::SetDenoise(double v) { return SetReal(Features().denoise, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetDigitalZoom(double& v, int& flag) { return GetReal(Features().zoom, v, flag); }
Status OxOrvixUVCCamera::SetDigitalZoom(double v) { return SetReal(Features().zoom, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetPan(double& v, int& flag) { return GetReal(Features().pan, v, flag); }
Status OxOrvixUVCCamera::SetPan(double v) { return SetReal(Features().pan, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetTilt(double& v, int& flag) { return GetReal(Features().tilt, v, flag); }
Status OxOrvixUVCCamera::SetTilt(double v) { return SetReal(Features().tilt, v, FAMILY_SITE); }
// These integer features have no governing mode, so flag is always 0.
Status OxOrvixUVCCamera::GetSpecialEffects(int& v, int& flag) { return GetInt(Features().specialEffects, v, flag); }
Status OxOrvixUVCCamera::SetSpecialEffects(int v) { return SetInt(Features().specialEffects, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetFlip(int& v, int& flag) { return GetInt(Features().flip, v, flag); }
Status OxOrvixUVCCamera::SetFlip(int v) { return SetInt(Features().flip, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetJPEGQuality(int& v, int& flag) { return GetInt(Features().jpegQuality, v, flag); }
Status OxOrvixUVCCamera::SetJPEGQuality(int v) { return SetInt(Features().jpegQuality, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GetFlickMode(int& v, int& flag) { return GetInt(Features().flickMode, v, flag); }
Status OxOrvixUVCCamera::SetFlickMode(int v) { return SetInt(Features().flickMode, v, FAMILY_SITE); }

// Eight bytes come from the direct path as a 32.32 fixed-point value: whole seconds from bytes
// 0..3 and the fraction from bytes 4..7 scaled by 2^-32. A whole part of 5 with fraction
// 0x80000000 gives 5.5 seconds.
Status OxOrvixUVCCamera::GetTimestamp(float& seconds) {
  std::array<uint8_t, 8> bytes{};
  if (!Ok(GenericI2CRead(GetISPDeviceAddress(), 2, Features().timestampRegister, bytes.size(), bytes.data()))) {
    return Status::kFailed;
  }
  const float whole = static_cast<float>(BigEndian32(bytes.data()));
  const float fraction = static_cast<float>(BigEndian32(bytes.data() + 4)) * 0x1p-32f;
  seconds = whole + fraction;
  return Status::kOk;
}

// Both resets go through ResetCounter, so both fail while the camera is in standby.
Status OxOrvixUVCCamera::ResetTimestamp() { return ResetCounter(Counter::kTimestamp, FAMILY_SITE); }
// The frame count is narrowed to eight bits, so 260 reads as 4.
Status OxOrvixUVCCamera::GetFrameCount(uint8_t& count) { return GetNarrow(Features().frameCount, count); }
Status OxOrvixUVCCamera::ResetFrameCount() { return ResetCounter(Counter::kFrameCount, FAMILY_SITE); }

// This uses the fixed kEhdrMode rather than the family table, after the availability check.
Status OxOrvixUVCCamera::GeteHDRMode(int& mode, int& flag) {
  if (!EhdrAvailable("Mode", FAMILY_SITE)) return Status::kFailed;
  return GetInt(kEhdrMode, mode, flag);
}
Status OxOrvixUVCCamera::SeteHDRMode(int mode) {
  if (!EhdrAvailable("Mode", FAMILY_SITE)) return Status::kFailed;
  return SetInt(kEhdrMode, mode, FAMILY_SITE);
}
// The limits are reported from the shared word without reading the mode.
Status OxOrvixUVCCamera::GeteHDRMinimum(int& v, int& flag) {
  return GetEhdrLimit(EhdrLimit::kMinimum, v, flag, FAMILY_SITE);
}
Status OxOrvixUVCCamera::SeteHDRMinimum(int v) { return SetEhdrLimit(EhdrLimit::kMinimum, v, FAMILY_SITE); }
Status OxOrvixUVCCamera::GeteHDRMaximum(int& v, int& flag) {
  return GetEhdrLimit(EhdrLimit::kMaximum, v, flag, FAMILY_SITE);
}
Status OxOrvixUVCCamera::SeteHDRMaximum(int v) { return SetEhdrLimit(EhdrLimit::kMaximum, v, FAMILY_SITE); }
