// Result codes of an FX3 firmware download and the names messages use for them and the targets.
#pragma once

#include <string_view>

#include "orvixsdk/orvixsdk.h"

namespace orvix::fx3 {

enum Fx3Result : int {
  kSuccess = 0,
  kFailed = 1,
  kInvalidMediaType = 2,
  kInvalidFwSignature = 3,
  kDeviceCreateFailed = 4,
  kIncorrectImageLength = 5,
  kInvalidFile = 6,
  kSpiFlashEraseFailed = 7,
  kCorruptFirmwareImageFile = 8,
  kI2cEepromUnknownSize = 9,
};

// "SUCCESS" .. "I2C_EEPROM_UNKNOWN_SIZE"; "UNKNOWN" outside the table.
std::string_view ResultName(int code);
// "RAM", "I2C", "SPI" or "NoTarget".
std::string_view TargetName(int target);

}  // namespace orvix::fx3
