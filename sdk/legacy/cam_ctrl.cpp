/*
 * Implements the legacy image, I2C and bootdata controls on top of a RegisterPort, with sensor
 * firmware work handed to the UVC camera object. Each image control is a descriptor taken from
 * Map(). The shared helpers (GetInt/SetInt, GetDword/WriteDword, GetReal/SetReal) turn descriptors
 * into register reads and writes. They move values between caller units and 16-bit register words
 * through the fixed-point codecs. Limits come from the current API's ISP property table where that
 * table has the property, and from local constants otherwise. Methods answer 0 or -1, except where
 * a read value is the answer, and log failures to the legacy log.
 */
#include "legacy/cam_ctrl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "camera/isp_property_table.h"
#include "common/legacy_logger.h"
#include "common/narrow.h"
#include "protocol/bootdata_header.h"
#include "protocol/fixed_point.h"

namespace {

// The limits of the properties the current API also has come from its property table; the
// legacy API keeps only its own messages.
const IspPropertyRange& Isp(int property) { return *FindIspProperty(property); }

// Builds a range from the property table's min and max. Set integerText for messages that print
// the limits with %d, so that SetReal casts them to int instead of passing doubles to a %d format.
LegacyRange IspRange(int property, const char* message, bool integerText = false) {
  return {Isp(property).min, Isp(property).max, message, integerText};
}

// Every message takes the caller's name and a line number first, then min and max, matching the
// argument order SetReal passes.
const LegacyRange kBacklightRange =
    IspRange(OX_ISP_BACKLIGHT_COMPENSATION, "[%s][%d] Backlight Compensation range: %01f ~ %01f.");
// The white balance offsets are not in the property table, so their limits are fixed here at
// -4..4.
constexpr LegacyRange kQxRange{-4, 4, "[%s][%d] WhiteBalanceQx range: %01f ~ %01fx."};
constexpr LegacyRange kQyRange{-4, 4, "[%s][%d] WhiteBalanceQy range: %01f ~ %01fx."};
const LegacyRange kBrightnessRange = IspRange(OX_ISP_BRIGHTNESS, "[%s][%d] Brightness range: %01f ~ %01f.");
const LegacyRange kContrastRange = IspRange(OX_ISP_CONTRAST, "[%s][%d] Contrast range: %01f ~ %01f.");
const LegacyRange kSaturationRange = IspRange(OX_ISP_SATURATION, "[%s][%d] Saturation range: %01f ~ %01f.");
const LegacyRange kGammaRange = IspRange(OX_ISP_GAMMA, "[%s][%d] Gamma range: %01f ~ %01fx.");
const LegacyRange kDenoiseRange = IspRange(OX_ISP_DENOISE, "[%s][%d] Denoise range: %01f ~ %01f.");
const LegacyRange kSharpeningRange = IspRange(OX_ISP_SHARPNESS, "[%s][%d] Sharpening range: %01f ~ %01f.");
// The only range printed as integers, since its message uses %d.
const LegacyRange kZoomTargetRange = IspRange(OX_ISP_ZOOM, "[%s][%d] Digital Zoom Range: %d ~ %dx.", true);
const LegacyRange kZoomCtXRange = IspRange(OX_ISP_PAN, "[%s][%d] Digital Zoom CT X: %.1f ~ %.1f.");
const LegacyRange kZoomCtYRange = IspRange(OX_ISP_TILT, "[%s][%d] Digital Zoom CT Y: %.1f ~ %.1f.");
// The test pattern occupies the low 12 bits of this AP1302 register. The upper four bits belong to
// something else and are kept on write.
constexpr uint16_t kTestPatternRegister = 0x600C;
constexpr uint16_t kTestPatternMask = 0x0FFF;
// CheckHeaderVer loops for attempt 0..10 inclusive, so it makes up to 11 reads, not 10.
constexpr int kHeaderVersionRetries = 10;
constexpr std::array<uint8_t, 4> kAutoGainBridge{24, 7, 3, 1};

// Chooses the fixed-point codec named by the descriptor. Offset is used only by the two offset
// encodings. The trailing return covers a value outside the enumerators.
uint16_t Encode(LegacyEncoding encoding, double offset, double value) {
  namespace fx = orvix::fixed;
  switch (encoding) {
    case LegacyEncoding::kQ4_12Signed: return fx::EncodeS3_12(value);
    case LegacyEncoding::kQ4_12Offset: return fx::EncodeOffsetU4_12(value, offset);
    case LegacyEncoding::kQ8_8Signed: return fx::EncodeS7_8(value);
    case LegacyEncoding::kQ8_8: return fx::EncodeU8_8(value);
    case LegacyEncoding::kQ8_8Offset: return fx::EncodeOffsetU8_8(value, offset);
  }
  return 0;
}

// The inverse of Encode for the same encoding and offset, so a value written through SetReal reads
// back through GetReal up to the codec's rounding.
double Decode(LegacyEncoding encoding, double offset, uint16_t word) {
  namespace fx = orvix::fixed;
  switch (encoding) {
    case LegacyEncoding::kQ4_12Signed: return fx::DecodeS3_12(word);
    case LegacyEncoding::kQ4_12Offset: return fx::DecodeOffsetU4_12(word, offset);
    case LegacyEncoding::kQ8_8Signed: return fx::DecodeS7_8(word);
    case LegacyEncoding::kQ8_8: return fx::DecodeU8_8(word);
    case LegacyEncoding::kQ8_8Offset: return fx::DecodeOffsetU8_8(word, offset);
  }
  return 0.0;
}

// A register address of one or two bytes; an address wider than that would reach another
// register once cut to the width.
bool ValidAddress(uint8_t regWidth, uint32_t reg) {
  // For example, width 1 with 0xFF passes, but width 1 with 0x1FF fails because 0x1FF >> 8 is 1.
  // Width 2 with 0x1234 passes. Any other width fails before the shift, which keeps the shift
  // below 32.
  return (regWidth == 1 || regWidth == 2) && reg >> (8 * regWidth) == 0;
}

}  // namespace

// port_ is a reference, so the RegisterPort must outlive this object. The camera is shared and
// stays alive as long as this object does.
CamCtrl::CamCtrl(std::shared_ptr<OxOrvixUVCCamera> camera, orvix::RegisterPort& port, uint8_t deviceAddress,
                 uint8_t bootdataDeviceAddress)
    : camera_(std::move(camera)),
      port_(port),
      deviceAddress_(deviceAddress),
      bootdataDeviceAddress_(bootdataDeviceAddress) {}

CamCtrl::~CamCtrl() = default;

// With set true the caller's bytes are sent to the extension unit selector. With set false the
// same length bytes of the buffer are overwritten with the reply. The port status becomes 0 or -1
// through ToResult.
int CamCtrl::SetGetExtensionUnit(bool set, uint8_t selector, uint8_t* data, uint16_t length) {
  if (!data) return -1;
  const std::span<uint8_t> bytes(data, length);
  const orvix::Status status = set ? port_.SetExtensionUnit(selector, bytes) : port_.GetExtensionUnit(selector, bytes);
  return orvix::ToResult(status);
}

int CamCtrl::GenI2CRead(uint8_t device, uint8_t regWidth, uint32_t reg, uint16_t length, uint8_t* data) {
  if (!data || !ValidAddress(regWidth, reg)) return -1;
  // The cast to 16 bits loses nothing, because ValidAddress already limited reg to the register
  // width.
  if (!orvix::Ok(port_.I2CRead(device, regWidth, static_cast<uint16_t>(reg), std::span(data, length)))) {
    OZ_ERROR("I2C Set Address Fail! AddrReg=%04x", static_cast<unsigned>(reg));
    return -1;
  }
  return 0;
}

int CamCtrl::GenI2CWrite(uint8_t device, uint8_t regWidth, uint32_t reg, uint16_t length, const uint8_t* data) {
  // The port addresses registers of one or two bytes; a four-byte address is refused.
  if (!data || !ValidAddress(regWidth, reg)) return -1;
  return orvix::ToResult(port_.I2CWrite(device, regWidth, static_cast<uint16_t>(reg), std::span(data, length)));
}

// Reads into a local array and copies only on success, so the caller's four bytes stay untouched
// on failure.
int CamCtrl::ReadBridgeVersion(uint8_t (&bytes)[4]) {
  std::array<uint8_t, 4> version{};
  if (!orvix::Ok(port_.BridgeFirmwareVersion(version))) return -1;
  std::copy(version.begin(), version.end(), bytes);
  return 0;
}

int CamCtrl::UVC_AP1302_I2C_Read(uint16_t reg, uint16_t* value) {
  if (!value) return -1;
  if (!orvix::Ok(port_.AP1302Read(reg, *value))) {
    OZ_ERROR("I2C Set Address Fail! AddrReg=%04x", reg);
    return -1;
  }
  OZ_TRACE("I2C Read: Addr=0x%04x, Data=%04x", reg, *value);
  return 0;
}

int CamCtrl::UVC_AP1302_I2C_Write(uint16_t reg, uint16_t value) {
  if (!orvix::Ok(port_.AP1302Write(reg, value))) {
    OZ_ERROR("I2C Write Fail! AddrReg=%04x, Data=%04x", reg, value);
    return -1;
  }
  OZ_TRACE("I2C Write SUCCESS! AddrReg=%04x, Data=%04x", reg, value);
  return 0;
}

// --- Shared control algorithms -------------------------------------------------------------

int CamCtrl::GetInt(const LegacyInt& control, int& value) {
  // For example, shift 4, readMask 0x0F and word 0x1234 give (0x1234 >> 4) & 0x0F = 3.
  uint16_t word = 0;
  if (ReadRegister(control.reg, word) != 0) return -1;
  value = (word >> control.shift) & control.readMask;
  return 0;
}

// The field is what the control reads back: a value wider than it would leave other bits in the
// register than the caller asked for.
bool CamCtrl::FitsControl(const LegacyInt& control, long long value, const char* caller) {
  // The allowed width is the bit width of readMask. For example, readMask 0x0F gives 4 bits, so 15
  // passes and 16 is refused.
  const auto bits = static_cast<unsigned>(std::bit_width(control.readMask));
  if (orvix::FitsBits(value, bits)) return true;
  orvix::logging::LegacyError("[%s][%d] Value %lld does not fit register 0x%04x: 0 ~ %u.", caller, __LINE__, value,
                              control.reg, static_cast<unsigned>(control.readMask));
  return false;
}

int CamCtrl::SetInt(const LegacyInt& control, int value) {
  if (!FitsControl(control, value, __func__)) return -1;
  // Writes a whole register word rather than reading and merging. The bits outside writeMask come
  // only from writeBits. For example, value 3 with shift 4, writeMask 0x00F0 and writeBits 0x8000
  // writes 0x8030.
  const auto word = static_cast<uint16_t>(((value << control.shift) & control.writeMask) | control.writeBits);
  return WriteRegister(control.reg, word);
}

int CamCtrl::GetDword(const LegacyDword& control, uint32_t& value) {
  uint16_t high = 0;
  uint16_t low = 0;
  // A nonzero i2cDevice means the two halves sit on that I2C device behind two-byte addresses.
  // Otherwise both go through ReadRegister. The high half is read first, and a failure on it skips
  // the low read.
  if (control.i2cDevice != 0) {
    if (!orvix::Ok(port_.ReadWord(control.i2cDevice, 2, control.high, high)) ||
        !orvix::Ok(port_.ReadWord(control.i2cDevice, 2, control.low, low))) {
      return -1;
    }
  } else if (ReadRegister(control.high, high) != 0 || ReadRegister(control.low, low) != 0) {
    return -1;
  }
  // For example, high 0x0001 and low 0x86A0 give 0x000186A0, which is 100000.
  value = uint32_t{high} << 16 | low;
  return 0;
}

int CamCtrl::WriteDword(const LegacyDword& control, uint32_t value) {
  const auto high = static_cast<uint16_t>(value >> 16);
  const auto low = static_cast<uint16_t>(value);
  if (control.i2cDevice != 0) {
    // Both halves are written even when the high write fails, high first, and the result is -1 if
    // either failed.
    const bool highOk = orvix::Ok(port_.WriteWord(control.i2cDevice, 2, control.high, high));
    const bool lowOk = orvix::Ok(port_.WriteWord(control.i2cDevice, 2, control.low, low));
    return highOk && lowOk ? 0 : -1;
  }
  // Both writes are attempted here too; there is no short-circuit between them.
  const int highResult = WriteRegister(control.high, high);
  const int lowResult = WriteRegister(control.low, low);
  return highResult == 0 && lowResult == 0 ? 0 : -1;
}

int CamCtrl::GetReal(const LegacyReal& control, double& value) {
  // A control marked unsupported answers -1 without touching the register.
  if (!control.supported) return -1;
  uint16_t word = 0;
  if (ReadRegister(control.reg, word) != 0) return -1;
  value = Decode(control.encoding, control.offset, word);
  return 0;
}

int CamCtrl::SetReal(const LegacyReal& control, const LegacyRange& range, double value, const char* caller) {
  if (!control.supported) return -1;
  // Written as a negated in-range test so that NaN, which fails every comparison, is refused as
  // well.
  if (!(value >= range.min && value <= range.max)) {
    if (range.integerText) {
      orvix::logging::LegacyError(range.message, caller, __LINE__, static_cast<int>(range.min),
                                  static_cast<int>(range.max));
    } else {
      orvix::logging::LegacyError(range.message, caller, __LINE__, range.min, range.max);
    }
    return -1;
  }
  return WriteRegister(control.reg, Encode(control.encoding, control.offset, value));
}

bool CamCtrl::BridgeSupportsAutoGain(bool strict, const char* caller) {
  uint8_t version[4] = {};
  if (ReadBridgeVersion(version) != 0) {
    // When strict is false, an unreadable bridge version counts as supporting auto gain. Only a
    // version that was read and ordered below kAutoGainBridge is refused.
    if (!strict) return true;
    orvix::logging::LegacyError("[%s][%d] Get USB FW Ver Fail!", caller, __LINE__);
    return false;
  }
  orvix::logging::LegacyDebug("[%s][%d] Get USB FW Ver: %02d.%02d.%02d.%02d", caller, __LINE__, version[0], version[1],
                              version[2], version[3]);
  if (std::lexicographical_compare(version, version + 4, kAutoGainBridge.begin(), kAutoGainBridge.end())) {
    orvix::logging::LegacyError("[%s][%d] UVC version not support AE mode AUTO_GAIN", caller, __LINE__);
    return false;
  }
  return true;
}

// --- Controls --------------------------------------------------------------------------------

int CamCtrl::GetThroughPut(uint16_t* value) { return GetNarrow(Map().throughPut, value); }
int CamCtrl::SetThroughPut(uint16_t value) { return SetInt(Map().throughPut, value); }
int CamCtrl::GetMaxFPS(uint8_t* value) { return GetNarrow(Map().maxFps, value); }
int CamCtrl::SetMaxFPS(uint8_t value) { return SetInt(Map().maxFps, value); }
int CamCtrl::GetAutoExposureMode(int* value) { return GetNarrow(Map().autoExposureMode, value); }

int CamCtrl::GetExposureTime(uint32_t* value) {
  if (!value || GetDword(Map().exposureTime, *value) != 0) return -1;
  OZ_DEBUG("Get Exposure Time : %d us.", static_cast<int>(*value));
  return 0;
}

int CamCtrl::SetExposureTime(uint32_t microseconds) {
  const IspPropertyRange& range = Isp(OX_ISP_EXPOSURE_TIME);
  // The limits come from the property table for exposure time and are compared in microseconds.
  if (microseconds < static_cast<uint32_t>(range.IntMin()) || microseconds > static_cast<uint32_t>(range.IntMax())) {
    OZ_ERROR("Exposure Time range: %d ~ %d ms.", range.IntMin(), range.IntMax());
    return -1;
  }
  // The WriteDword result is not used, so this returns 0 once the range check passes.
  WriteDword(Map().exposureTime, microseconds);  // the camera takes the halves as they come
  OZ_DEBUG("Set Exposure Time : %d us.", static_cast<int>(microseconds));
  return 0;
}

int CamCtrl::GetExposureGain(uint8_t* value) {
  if (GetNarrow(Map().exposureGain, value) != 0) return -1;
  OZ_DEBUG("Get Exposure Gain : %dx.", *value);
  return 0;
}

int CamCtrl::SetExposureGain(uint8_t gain) {
  const IspPropertyRange& range = Isp(OX_ISP_GAIN);
  // The gain must lie within the table's gain limits. SetInt then also checks that it fits the
  // field's width.
  if (gain < range.IntMin() || gain > range.IntMax()) {
    OZ_ERROR("Exosure Gain Range: %d ~ %dx.", range.IntMin(), range.IntMax());
    return -1;
  }
  if (SetInt(Map().exposureGain, gain) != 0) return -1;
  OZ_DEBUG("Set Exposure Gain : %dx.", gain);
  return 0;
}

int CamCtrl::GetExposureMinimum(int* value) {
  uint32_t read = 0;
  if (!value || GetDword(Map().exposureMinimum, read) != 0) return -1;
  *value = static_cast<int>(read);
  return 0;
}

int CamCtrl::SetExposureMinimum(int microseconds) {
  // Negative values are refused because the value is written as an unsigned 32-bit dword.
  if (microseconds < 0) {
    OZ_ERROR("Exposure Minimum must not be negative: %d us.", microseconds);
    return -1;
  }
  // As with exposure time, the write result does not change the return value, which is 0 past the
  // sign check.
  WriteDword(Map().exposureMinimum, static_cast<uint32_t>(microseconds));
  OZ_DEBUG("Set Exposure Minimum : %d us.", microseconds);
  return 0;
}

int CamCtrl::GetExposureMaximum(int* value) {
  uint32_t read = 0;
  if (!value || GetDword(Map().exposureMaximum, read) != 0) return -1;
  *value = static_cast<int>(read);
  return 0;
}

int CamCtrl::SetExposureMaximum(int microseconds) {
  if (microseconds < 0) {
    OZ_ERROR("Exposure Maximum must not be negative: %d us.", microseconds);
    return -1;
  }
  WriteDword(Map().exposureMaximum, static_cast<uint32_t>(microseconds));
  OZ_DEBUG("Set Exposure Maximum : %d us.", microseconds);
  return 0;
}

// The current exposure time and gain are read only; no setters exist for them here.
int CamCtrl::GetCurrentExposureTime(uint32_t* value) {
  if (!value || GetDword(Map().currentExposureTime, *value) != 0) return -1;
  OZ_DEBUG("Current Exposure Time (0x00E8): %d us.", static_cast<int>(*value));
  return 0;
}

int CamCtrl::GetCurrentExposureGain(uint8_t* value) {
  if (GetNarrow(Map().currentExposureGain, value) != 0) return -1;
  OZ_DEBUG("Current Exposure Gain: %dx.", *value);
  return 0;
}

int CamCtrl::GetBacklightCompensation(double* value) { return GetNarrowReal(Map().backlight, value); }
int CamCtrl::SetBacklightCompensation(double value) { return SetReal(Map().backlight, kBacklightRange, value, __func__); }
int CamCtrl::GetAutoWhiteBalanceMode(int* value) { return GetNarrow(Map().autoWhiteBalanceMode, value); }
int CamCtrl::SetAutoWhiteBalanceMode(int value) { return SetInt(Map().autoWhiteBalanceMode, value); }
int CamCtrl::GetTemperature(uint16_t* value) { return GetNarrow(Map().temperature, value); }

int CamCtrl::SetTemperature(uint16_t kelvin) {
  const IspPropertyRange& range = Isp(OX_ISP_WHITE_BALANCE_TEMPERATURE);
  if (kelvin < range.IntMin() || kelvin > range.IntMax()) {
    OZ_ERROR("Temperature Range: %d ~ %d K.", range.IntMin(), range.IntMax());
    return -1;
  }
  // Passes the table's kelvin range first; SetInt then checks that the value fits the field.
  return SetInt(Map().temperature, kelvin);
}

int CamCtrl::GetWhiteBalanceQx(double* value) { return GetNarrowReal(Map().whiteBalanceQx, value); }
int CamCtrl::SetWhiteBalanceQx(double value) { return SetReal(Map().whiteBalanceQx, kQxRange, value, __func__); }
int CamCtrl::GetWhiteBalanceQy(double* value) { return GetNarrowReal(Map().whiteBalanceQy, value); }
int CamCtrl::SetWhiteBalanceQy(double value) { return SetReal(Map().whiteBalanceQy, kQyRange, value, __func__); }
int CamCtrl::GetBrightness(double* value) { return GetNarrowReal(Map().brightness, value); }
int CamCtrl::SetBrightness(double value) { return SetReal(Map().brightness, kBrightnessRange, value, __func__); }
int CamCtrl::GetGamma(double* value) { return GetNarrowReal(Map().gamma, value); }
int CamCtrl::SetGamma(double value) { return SetReal(Map().gamma, kGammaRange, value, __func__); }
int CamCtrl::GetSaturation(double* value) { return GetNarrowReal(Map().saturation, value); }
int CamCtrl::SetSaturation(double value) { return SetReal(Map().saturation, kSaturationRange, value, __func__); }
int CamCtrl::GetContrast(double* value) { return GetNarrowReal(Map().contrast, value); }
int CamCtrl::SetContrast(double value) { return SetReal(Map().contrast, kContrastRange, value, __func__); }
int CamCtrl::GetSharpening(double* value) { return GetNarrowReal(Map().sharpening, value); }
int CamCtrl::SetSharpening(double value) { return SetReal(Map().sharpening, kSharpeningRange, value, __func__); }
int CamCtrl::GetDenoise(double* value) { return GetNarrowReal(Map().denoise, value); }
int CamCtrl::SetDenoise(double value) { return SetReal(Map().denoise, kDenoiseRange, value, __func__); }
int CamCtrl::GetFlipMode(int* value) { return GetNarrow(Map().flipMode, value); }
int CamCtrl::SetFlipMode(int value) { return SetInt(Map().flipMode, value); }
int CamCtrl::GetEffectMode(int* value) { return GetNarrow(Map().effectMode, value); }
int CamCtrl::SetEffectMode(int value) { return SetInt(Map().effectMode, value); }
int CamCtrl::GetDigitalZoomType(int* value) { return GetNarrow(Map().digitalZoomType, value); }
int CamCtrl::SetDigitalZoomType(int value) { return SetInt(Map().digitalZoomType, value); }
int CamCtrl::GetDigitalZoomTarget(double* value) { return GetNarrowReal(Map().zoomTarget, value); }
int CamCtrl::SetDigitalZoomTarget(double value) { return SetReal(Map().zoomTarget, kZoomTargetRange, value, __func__); }
int CamCtrl::GetDigitalZoom_CT_X(double* value) { return GetNarrowReal(Map().zoomCtX, value); }
int CamCtrl::SetDigitalZoom_CT_X(double value) { return SetReal(Map().zoomCtX, kZoomCtXRange, value, __func__); }
int CamCtrl::GetDigitalZoom_CT_Y(double* value) { return GetNarrowReal(Map().zoomCtY, value); }
int CamCtrl::SetDigitalZoom_CT_Y(double value) { return SetReal(Map().zoomCtY, kZoomCtYRange, value, __func__); }
int CamCtrl::GetFlickMode(int* value) { return GetNarrow(Map().flickMode, value); }
int CamCtrl::SetFlickMode(int value) { return SetInt(Map().flickMode, value); }
int CamCtrl::GetJpegQual(uint8_t* value) { return GetNarrow(Map().jpegQual, value); }
int CamCtrl::SetJpegQual(uint8_t value) { return SetInt(Map().jpegQual, value); }

// The test pattern sits in the AP1302 on both families.
int CamCtrl::GetISPTestPattern(unsigned* value) {
  uint16_t word = 0;
  if (!value || UVC_AP1302_I2C_Read(kTestPatternRegister, &word) != 0) return -1;
  *value = word & kTestPatternMask;
  // On success this returns the pattern itself, 0..4095, not 0. Callers should therefore test for
  // -1.
  return static_cast<int>(*value);
}

int CamCtrl::SetISPTestPattern(unsigned pattern) {
  // std::bit_width(0x0FFF) is 12, so the pattern must lie in 0..4095; 4096 is refused.
  if (!orvix::FitsBits(pattern, std::bit_width(kTestPatternMask))) {
    OZ_ERROR("Test pattern %u does not fit 0 ~ %u.", pattern, static_cast<unsigned>(kTestPatternMask));
    return -1;
  }
  uint16_t word = 0;
  if (UVC_AP1302_I2C_Read(kTestPatternRegister, &word) != 0) return -1;
  // Read-modify-write keeps the upper nibble. For example, a read of 0xA123 with pattern 5 writes
  // 0xA005.
  const auto updated = static_cast<uint16_t>((word & ~kTestPatternMask) | pattern);
  return UVC_AP1302_I2C_Write(kTestPatternRegister, updated);
}

// --- Bootdata --------------------------------------------------------------------------------

int CamCtrl::GetBootdataHeader(void* header144) {
  // Reads sizeof(OxHeaderV2) bytes from the bootdata device at HeaderRegister() with a two-byte
  // address into a local record. The caller's buffer is filled only after a full read succeeds.
  if (!header144) return -1;
  OxHeaderV2 header{};
  if (GenI2CRead(bootdataDeviceAddress_, 2, HeaderRegister(), sizeof header, reinterpret_cast<uint8_t*>(&header)) != 0) {
    return -1;
  }
  std::memcpy(header144, &header, sizeof header);
  return 0;
}

int CamCtrl::GetBootdataHeaderV3(void* header125) {
  if (!header125) return -1;
  OxHeaderV3 header{};
  if (!ReadHeaderV3(header)) return -1;
  std::memcpy(header125, &header, sizeof header);
  return 0;
}

// Shared by GetBootdataHeaderV3 and GetUniqueSensorID. It fills the record in place and reports
// only whether the I2C read succeeded, without checking the version or checksum.
bool CamCtrl::ReadHeaderV3(OxHeaderV3& header) {
  return GenI2CRead(bootdataDeviceAddress_, 2, HeaderRegister(), sizeof header, reinterpret_cast<uint8_t*>(&header)) == 0;
}

// Reads the first byte at the header register and repeats while it is neither 2 nor 3. An I2C
// failure returns -1 at once. After the retries run out, the last byte read is returned, whatever
// its value.
int CamCtrl::CheckHeaderVer() {
  uint8_t version = 0;
  for (int attempt = 0; attempt <= kHeaderVersionRetries; ++attempt) {
    if (GenI2CRead(bootdataDeviceAddress_, 2, HeaderRegister(), 1, &version) != 0) {
      OZ_ERROR("Check Header Version Fail!");
      return -1;
    }
    OZ_DEBUG("Get Header Version: %d", version);
    if (version == 2 || version == 3) break;
  }
  return version;
}

int CamCtrl::GetUniqueSensorID(char* id33) {
  if (!id33) return -1;
  OxHeaderV3 header{};
  // Needs the read to succeed, the version byte to be 3 and the stored fixChecksum to match the
  // one FixChecksum computes over the record. Otherwise nothing is written to id33.
  if (ReadHeaderV3(header) && header.headerVersion == 3 && header.fixChecksum == orvix::bootdata::FixChecksum(header)) {
    OZ_DEBUG("Check Header V3 SUCCESS!");
    for (size_t i = 0; i < sizeof header.sensorFuseId; ++i) {
      // Each byte becomes two uppercase hex digits, for example 0x0A becomes "0A". Each snprintf's
      // terminator is overwritten by the next pair, and the last one stays. So n fuse bytes need
      // 2n+1 bytes of id33.
      std::snprintf(id33 + 2 * i, 3, "%02X", header.sensorFuseId[i]);
    }
    OZ_DEBUG("Get Header V3 Fuse ID: %s", id33);
    return 0;
  }
  // After a failed read the header is still zero-initialised, so the checksum printed is 0.
  OZ_ERROR("Check Header V3 Fix Checksum Fail: fix_checksum = 0x%04x!", header.fixChecksum);
  return -1;
}

int CamCtrl::CheckOSPProfile() {
  // The transaction object lives until return, so it spans the version check and the flag read.
  const orvix::Transaction transaction = port_.BeginTransaction();
  // Any answer other than 3, including -1 from a failed version read, makes this return 0 without
  // reading the profile flag.
  if (CheckHeaderVer() != 3) return 0;
  orvix::HeaderLocation at{};
  if (!ProfileRecordAt(at)) {
    OZ_ERROR("Get bootdata header fail");
    return -1;
  }
  uint8_t check = 0;
  if (!orvix::Ok(port_.ReadByte(at.device, 2, at.reg, check))) {
    OZ_ERROR("Check Profile Fail!");
    return -1;
  }
  // Returns the raw flag byte found at the profile record's location, 0..255.
  return check;
}

// Sensor firmware clearing and download go through the UVC camera object, not the register port,
// with its status mapped to 0 or -1.
int CamCtrl::ClearISPBootdata() { return orvix::ToResult(camera_->CleanSensorFW()); }

int CamCtrl::DownloadBootdata(const char* path) {
  if (!path) return -1;
  return orvix::ToResult(camera_->UpgradeSensorFW(path, nullptr));
}
