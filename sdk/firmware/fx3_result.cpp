/*
 * Maps download result codes and firmware target numbers to the fixed names that log messages
 * print, with a fallback name for any value neither function knows.
 */
#include "firmware/fx3_result.h"

#include <array>

namespace orvix::fx3 {

std::string_view ResultName(int code) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "SUCCESS",      "FAILED",         "INVALID_MEDIA_TYPE",     "INVALID_FWSIGNATURE",
      "DEVICE_CREATE_FAILED", "INCORRECT_IMAGE_LENGTH", "INVALID_FILE", "SPI_FLASH_ERASE_FAILED",
      "CORRUPT_FIRMWARE_IMAGE_FILE", "I2C_EEPROM_UNKNOWN_SIZE"};
  // Negative codes and codes from 10 up give "UNKNOWN"; the table's order has to follow the
  // Fx3Result values 0..9.
  return code >= 0 && code < static_cast<int>(kNames.size()) ? kNames[static_cast<size_t>(code)] : "UNKNOWN";
}

std::string_view TargetName(int target) {
  switch (target) {
    case OX_FX3_TARGET_RAM:
      return "RAM";
    case OX_FX3_TARGET_I2C:
      return "I2C";
    case OX_FX3_TARGET_SPI:
      return "SPI";
    default:
      return "NoTarget";
  }
}

}  // namespace orvix::fx3
