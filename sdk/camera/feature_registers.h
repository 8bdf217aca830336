// How the own camera families store their image features: which register, which encoding, which
// range message; the range itself is the ISP property's (isp_property_table.h). Each family
// describes its features in one FamilyFeatures table; OxOrvixUVCCamera reads, checks and writes
// them.
#pragma once

#include <cstdint>

#include "protocol/feature_codes.h"
#include "protocol/fixed_point.h"

// Where a 16-bit register is reached: the AP1302 register window (relayed by the MCU on the MCU
// family) or a generic I2C transfer to the family's processor (2-byte address, 2 data bytes).
enum class RegisterPath { kWindow, kI2C };

struct WordRegister {
  uint16_t reg;
  RegisterPath path;
};

// The ISP property whose range a feature is checked against; a feature without one is written
// unchecked.
inline constexpr int kNoIspProperty = -1;

// An integer feature: value = (word >> shift) & mask, or the index of that code in `codes`;
// written as (value or its code) << shift | writeBits. A null range message refuses silently.
struct IntFeature {
  WordRegister at;
  int property;
  const char* rangeMessage;
  uint16_t mask = 0xFFFF;
  uint8_t shift = 0;
  uint16_t writeBits = 0;
  const orvix::fixed::CodeList* codes = nullptr;
};

enum class RealEncoding { kS3_12, kS7_8, kU8_8, kOffsetU4_12, kOffsetU8_8 };

struct RealFeature {
  WordRegister at;
  RealEncoding encoding;
  double offset;  // the offset encodings only
  int property;
  const char* rangeMessage;  // null: refused without a message
};

// A 32-bit value in two registers, high half first.
struct DwordFeature {
  uint16_t high;
  uint16_t low;
  RegisterPath path;
  int property = kNoIspProperty;
  const char* rangeMessage = nullptr;
};

// When a getter's flag reports automatic control: the mode's index equals (or differs from)
// `index`. A required mode that cannot be read fails the getter.
struct AutoRule {
  int index;
  bool whenEqual;
  bool modeRequired;
};

inline constexpr AutoRule kExposureTimeAuto{1, true, true};
inline constexpr AutoRule kExposureLimitsAuto{1, false, true};
inline constexpr AutoRule kGainAuto{0, false, true};
inline constexpr AutoRule kWhiteBalanceAuto{1, true, false};

// The standby test before a counter reset and the register whose bits reset the counters.
struct CounterReset {
  WordRegister state;
  uint16_t standbyMask;
  bool standbyWhenSet;  // else standby when the masked bits are all clear
  WordRegister control;
};

inline constexpr int kAutoGainIndex = 2;

inline constexpr uint16_t kResetTimestampBit = 0x0100;
inline constexpr uint16_t kResetFrameCountBit = 0x0200;

// Every feature register of one family.
struct FamilyFeatures {
  IntFeature exposureMode;
  IntFeature gain;
  IntFeature whiteBalanceMode;
  IntFeature whiteBalanceTemperature;
  IntFeature specialEffects;
  IntFeature flip;
  IntFeature jpegQuality;
  IntFeature flickMode;
  IntFeature currentGain;
  IntFeature maxFps;
  IntFeature throughput;
  IntFeature frameCount;
  RealFeature backlight;
  RealFeature brightness;
  RealFeature gamma;
  RealFeature saturation;
  RealFeature contrast;
  RealFeature sharpness;
  RealFeature denoise;
  RealFeature zoom;
  RealFeature pan;
  RealFeature tilt;
  DwordFeature exposure;
  DwordFeature currentExposure;
  DwordFeature exposureMinimum;
  DwordFeature exposureMaximum;
  uint16_t timestampRegister;  // seconds and 2^-32 fractions, 8 bytes, read by generic I2C
  CounterReset counterReset;
};
