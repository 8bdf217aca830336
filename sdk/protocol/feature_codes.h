// Register codes of the coded image features, by index; both camera families and their stored
// profiles use the same codes.
#pragma once

#include <cstdint>

#include "protocol/fixed_point.h"

inline constexpr uint16_t kExposureModeCodes[] = {0x0, 0xC, 0x9};  // manual, auto, auto gain
inline constexpr uint16_t kWhiteBalanceModeCodes[] = {0x7, 0xF};     // manual, auto
inline constexpr uint16_t kSpecialEffectCodes[] = {0x0, 0x3, 0x6, 0x7, 0xF};
inline constexpr uint16_t kFlickerCodes[] = {0x0000, 0x3201, 0x3C01, 0x000E};
inline constexpr orvix::fixed::CodeList kExposureModeList{kExposureModeCodes};
inline constexpr orvix::fixed::CodeList kWhiteBalanceModeList{kWhiteBalanceModeCodes};
inline constexpr orvix::fixed::CodeList kSpecialEffectList{kSpecialEffectCodes};
inline constexpr orvix::fixed::CodeList kFlickerList{kFlickerCodes};
