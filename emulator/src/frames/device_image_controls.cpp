#include "frames/device_image_controls.h"

#include <algorithm>

#include "ap1302/ap1302.h"
#include "camemu/uvc_protocol.h"
#include "mcu/paxs_mcu.h"
#include "uvc/uvc_controls.h"

namespace camemu::frames {
namespace {

// Mode codes both image pipelines use: exposure 0x0 manual, white balance 0x7 manual.
constexpr uint16_t kExposureManual = 0x0;
constexpr uint16_t kWhiteBalanceManual = 0x7;
constexpr uint16_t kMirrorBit = 0x1;
constexpr uint16_t kFlipBit = 0x2;

// Signed, 12 fraction bits (AP1302).
double S3_12(uint16_t value) {
  const auto v = static_cast<int16_t>(value);
  return (v & 0x0FFF) / 4096.0 + (v >> 12);
}

// Unsigned with 12 fraction bits, less the offset that made the value non-negative
// (micro-controller).
double OffsetU4_12(uint16_t value, double offset) { return value / 4096.0 - offset; }

double U8_8(uint16_t value) { return value / 256.0; }

uint32_t Join(uint16_t high, uint16_t low) { return uint32_t{high} << 16 | low; }

double Level(bool manual, uint32_t exposureUs, double gain) {
  return manual ? exposureUs / kNominalExposureUs * gain : 1.0;
}

// The registers of the two pipelines, decoded: the same features in different places.
struct PipelineValues {
  uint16_t exposureMode;
  uint32_t exposureUs;
  double gain;
  uint16_t whiteBalanceMode;
  uint16_t kelvin;
  double gamma, contrast, brightness, saturation;
  uint16_t orientation;
  double zoom, pan, tilt;
};

ImageControls FromPipeline(const PipelineValues& v) {
  ImageControls c;
  c.level = Level(v.exposureMode == kExposureManual, v.exposureUs, v.gain);
  if (v.whiteBalanceMode == kWhiteBalanceManual) c.whiteBalanceKelvin = std::max<uint16_t>(v.kelvin, 1000);
  c.gamma = v.gamma;
  c.contrast = 1.0 + v.contrast / 5.0;  // -5 flat grey, 0 as is, 5 twice the slope
  c.brightness = v.brightness;
  c.saturation = v.saturation;
  c.mirror = v.orientation & kMirrorBit;
  c.flip = v.orientation & kFlipBit;
  c.zoom = std::clamp(v.zoom, 1.0, 8.0);
  c.centreX = v.pan;
  c.centreY = v.tilt;
  return c;
}

}  // namespace

ImageControls Ap1302ImageControls(const Ap1302& isp) {
  auto reg = [&isp](uint16_t address) { return isp.Peek(address); };
  return FromPipeline({
      .exposureMode = uint16_t(reg(0x5002) & 0xF),
      .exposureUs = Join(reg(0x500C), reg(0x500E)),
      .gain = U8_8(reg(0x5006)),
      .whiteBalanceMode = uint16_t(reg(0x5100) & 0xF),
      .kelvin = reg(0x510A),
      .gamma = S3_12(reg(0x700A)),
      .contrast = S3_12(reg(0x7002)),
      .brightness = S3_12(reg(0x7000)),
      .saturation = S3_12(reg(0x7006)),
      .orientation = reg(0x100C),
      .zoom = U8_8(reg(0x1010)),
      .pan = U8_8(reg(0x118C)),
      .tilt = U8_8(reg(0x118E)),
  });
}

ImageControls PaxsMcuImageControls(const PaxsMcu& mcu) {
  auto reg = [&mcu](uint16_t address) { return mcu.Register(address); };
  return FromPipeline({
      .exposureMode = reg(0x3116),
      .exposureUs = Join(reg(0x3118), reg(0x311A)),
      .gain = double(reg(0x3124) & 0xFF),
      .whiteBalanceMode = reg(0x3136),
      .kelvin = reg(0x3138),
      .gamma = OffsetU4_12(reg(0x3150), 0),
      .contrast = OffsetU4_12(reg(0x3144), 5),
      .brightness = OffsetU4_12(reg(0x313E), 1),
      .saturation = OffsetU4_12(reg(0x314A), 0),
      .orientation = reg(0x3162),
      .zoom = U8_8(reg(0x3168)),
      .pan = U8_8(reg(0x316E)),
      .tilt = U8_8(reg(0x3170)),
  });
}

// Scales of the control table's typical camera: brightness -64..64, contrast 0..100 (50 as is),
// saturation 0..128 (64 as is), gamma x100, gain 0..100 (1x..5x), exposure in 100 us, zoom x100,
// pan and tilt in arc seconds (+-180 degrees across the scene).
ImageControls UvcImageControls(const UvcControls& controls) {
  // Looked up in the table once: the picture asks for them every frame.
  static const struct {
    const UvcControlDef *aeMode, *exposure, *gain, *whiteBalanceAuto, *whiteBalance, *gamma, *contrast,
        *brightness, *saturation, *zoom, *panTilt;
  } defs = {FindUvcControl("ae_mode"),    FindUvcControl("exposure_time_absolute"),
            FindUvcControl("gain"),       FindUvcControl("white_balance_temperature_auto"),
            FindUvcControl("white_balance_temperature"), FindUvcControl("gamma"),
            FindUvcControl("contrast"),   FindUvcControl("brightness"),
            FindUvcControl("saturation"), FindUvcControl("zoom_absolute"),
            FindUvcControl("pan_tilt_absolute")};
  auto value = [&controls](const UvcControlDef* def, int64_t fallback, int field = 0) {
    return double(controls.Current(def, field).value_or(fallback));
  };
  ImageControls c;
  const bool manual = value(defs.aeMode, uvc::kAeAperturePriority) == uvc::kAeManual;
  c.level = Level(manual, uint32_t(value(defs.exposure, 333) * 100), 1.0 + value(defs.gain, 0) / 25.0);
  if (value(defs.whiteBalanceAuto, 1) == 0) {
    c.whiteBalanceKelvin = value(defs.whiteBalance, ImageControls::kSceneKelvin);
  }
  c.gamma = value(defs.gamma, 220) / 100.0;
  c.contrast = value(defs.contrast, 50) / 50.0;
  c.brightness = value(defs.brightness, 0) / 64.0;
  c.saturation = value(defs.saturation, 64) / 64.0;
  c.zoom = std::clamp(value(defs.zoom, 100) / 100.0, 1.0, 8.0);
  c.centreX = 0.5 + value(defs.panTilt, 0, 0) / 1296000.0;
  c.centreY = 0.5 - value(defs.panTilt, 0, 1) / 1296000.0;  // tilt up looks higher
  return c;
}

}  // namespace camemu::frames
