/*
 * Maps the property numbers of the ProcAmp and camera-control sets to UVC controls through two
 * constant tables indexed by property number, and converts between a control's little-endian bytes
 * and API values. FindUvcControl picks the entry. DecodeField, EncodeField and FitsField work on
 * the field of fieldBytes at spec.offset, and ToUvcUnits and FromUvcUnits convert exposure and
 * pan/tilt values through uvc_units.
 */
#include "platform/emu/uvc_control_map.h"

#include <array>

#include "camemu/uvc_protocol.h"
#include "platform/uvc_units.h"

namespace {

using camemu::uvc::kCameraTerminalId;
using camemu::uvc::kProcessingUnitId;
using Auto = AutoKind;
using Unit = UvcControlSpec::Unit;
namespace u = camemu::uvc;

// A processing-unit control is a 2-byte field filling its 2-byte control at offset 0, in native
// units; an auto selector makes it a Flag control.
constexpr UvcControlSpec Pu(uint8_t selector, bool isSigned, uint8_t autoSelector = 0) {
  return {kProcessingUnitId, selector, 2, 0, 2, isSigned, autoSelector ? Auto::Flag : Auto::None, autoSelector,
          Unit::Native};
}

// Processing amplifier properties 0..9; colour enable (6) has no UVC control.
constexpr std::array<std::optional<UvcControlSpec>, 10> kProcAmp = {
    Pu(u::kPuBrightness, true),
    Pu(u::kPuContrast, false),
    Pu(u::kPuHue, true, u::kPuHueAuto),
    Pu(u::kPuSaturation, false),
    Pu(u::kPuSharpness, false),
    Pu(u::kPuGamma, false),
    std::nullopt,
    Pu(u::kPuWhiteBalanceTemperature, false, u::kPuWhiteBalanceTemperatureAuto),
    Pu(u::kPuBacklightCompensation, false),
    Pu(u::kPuGain, false),
};

// Camera control properties 0..6.
constexpr std::array<UvcControlSpec, 7> kCameraControl = {{
    {kCameraTerminalId, u::kCtPanTiltAbsolute, 8, 0, 4, true, Auto::None, 0, Unit::Degrees},
    {kCameraTerminalId, u::kCtPanTiltAbsolute, 8, 4, 4, true, Auto::None, 0, Unit::Degrees},
    {kCameraTerminalId, u::kCtRollAbsolute, 2, 0, 2, true, Auto::None, 0, Unit::Native},
    {kCameraTerminalId, u::kCtZoomAbsolute, 2, 0, 2, false, Auto::None, 0, Unit::Native},
    {kCameraTerminalId, u::kCtExposureTimeAbsolute, 4, 0, 4, false, Auto::Exposure, u::kCtAeMode, Unit::Exposure},
    {kCameraTerminalId, u::kCtIrisAbsolute, 2, 0, 2, false, Auto::None, 0, Unit::Native},
    {kCameraTerminalId, u::kCtFocusAbsolute, 2, 0, 2, false, Auto::Flag, u::kCtFocusAuto, Unit::Native},
}};

}  // namespace

std::optional<UvcControlSpec> FindUvcControl(PropertySet set, long property) {
  if (property < 0) return std::nullopt;
  const auto index = static_cast<size_t>(property);
  // Any set other than ProcAmp uses kCameraControl: ProcAmp property 6, or camera-control property
  // 7, yields nullopt.
  if (set == PropertySet::ProcAmp) return index < kProcAmp.size() ? kProcAmp[index] : std::nullopt;
  if (index < kCameraControl.size()) return kCameraControl[index];
  return std::nullopt;
}

long DecodeField(const uint8_t* data, const UvcControlSpec& spec) {
  uint32_t raw = 0;
  // Bytes are taken from high to low: with fieldBytes 2 and bytes {0x34, 0x12}, raw is 0x1234.
  for (int i = spec.fieldBytes - 1; i >= 0; --i) raw = (raw << 8) | data[spec.offset + i];
  if (!spec.isSigned) return static_cast<long>(raw);
  const int bits = spec.fieldBytes * 8;
  // A field under 32 bits is sign-extended by hand: a 2-byte raw 0xFFFF gives 65535 - 65536 = -1;
  // a 4-byte field goes through int32_t.
  if (bits < 32 && (raw & (1u << (bits - 1)))) return static_cast<long>(raw) - (1L << bits);
  return static_cast<long>(static_cast<int32_t>(raw));
}

void EncodeField(uint8_t* data, const UvcControlSpec& spec, long value) {
  auto raw = static_cast<uint32_t>(value);
  // Low bytes first; any bits of value beyond fieldBytes are dropped, so a value must pass
  // FitsField first.
  for (int i = 0; i < spec.fieldBytes; ++i, raw >>= 8) data[spec.offset + i] = static_cast<uint8_t>(raw);
}

bool FitsField(const UvcControlSpec& spec, long value) {
  // In 64 bits: `long` is 32 bits on Windows, too narrow for the bounds of a 4-byte field.
  const int bits = spec.fieldBytes * 8;
  const int64_t v = value;
  // A 2-byte signed field takes -32768..32767, an unsigned one 0..65535.
  if (spec.isSigned) return v >= -(int64_t{1} << (bits - 1)) && v < (int64_t{1} << (bits - 1));
  return v >= 0 && v < (int64_t{1} << bits);
}

long ToUvcUnits(const UvcControlSpec& spec, long value) {
  switch (spec.unit) {
    case Unit::Exposure: return uvc_units::ExposureToHundredMicroseconds(value);
    case Unit::Degrees: return uvc_units::DegreesToArcSeconds(value);
    case Unit::Native: break;
  }
  return value;
}

long FromUvcUnits(const UvcControlSpec& spec, long value) {
  switch (spec.unit) {
    case Unit::Exposure: return uvc_units::ExposureFromHundredMicroseconds(value);
    case Unit::Degrees: return uvc_units::DegreesFromArcSeconds(value);
    case Unit::Native: break;
  }
  return value;
}
