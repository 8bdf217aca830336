// Where a legacy control object finds its image controls: register and number encoding per
// control. Each family fills one map; the ranges and their messages are the same for both.
#pragma once

#include <cstdint>

// An integer control: value = (word >> shift) & readMask; written as
// ((value << shift) & writeMask) | writeBits.
struct LegacyInt {
  uint16_t reg = 0;
  uint8_t shift = 0;
  uint16_t readMask = 0xFFFF;
  uint16_t writeMask = 0xFFFF;
  uint16_t writeBits = 0;
};

enum class LegacyEncoding {
  kQ4_12Signed,  // value x 4096, two's complement
  kQ4_12Offset,  // (value + offset) x 4096, unsigned
  kQ8_8Signed,   // value x 256, two's complement
  kQ8_8,         // value x 256, unsigned
  kQ8_8Offset,   // (value + offset) x 256; a high byte above 128 reads as negative
};

struct LegacyReal {
  uint16_t reg = 0;
  LegacyEncoding encoding = LegacyEncoding::kQ4_12Signed;
  double offset = 0.0;
  bool supported = true;
};

// A 32-bit value in two registers, high half first; read with the family's own register route,
// or as words of the I2C device `i2cDevice` when it is not 0.
struct LegacyDword {
  uint16_t high = 0;
  uint16_t low = 0;
  uint8_t i2cDevice = 0;
};

// The accepted values of a setter and the message that refuses the others; `integerText`
// messages print the limits as integers.
struct LegacyRange {
  double min;
  double max;
  const char* message;
  bool integerText = false;
};

// The auto exposure mode that also leaves the gain to the camera, on both families.
inline constexpr int kLegacyAutoGainMode = 9;

struct LegacyControlMap {
  LegacyInt throughPut;
  LegacyInt maxFps;
  LegacyInt autoExposureMode;
  LegacyInt exposureGain;
  LegacyInt currentExposureGain;
  LegacyInt autoWhiteBalanceMode;
  LegacyInt temperature;
  LegacyInt flipMode;
  LegacyInt effectMode;
  LegacyInt digitalZoomType;
  LegacyInt flickMode;
  LegacyInt jpegQual;
  LegacyDword exposureTime;
  LegacyDword exposureMinimum;
  LegacyDword exposureMaximum;
  LegacyDword currentExposureTime;
  LegacyReal backlight;
  LegacyReal whiteBalanceQx;
  LegacyReal whiteBalanceQy;
  LegacyReal brightness;
  LegacyReal gamma;
  LegacyReal saturation;
  LegacyReal contrast;
  LegacyReal sharpening;
  LegacyReal denoise;
  LegacyReal zoomTarget;
  LegacyReal zoomCtX;
  LegacyReal zoomCtY;
};
