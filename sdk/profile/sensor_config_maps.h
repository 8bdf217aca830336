// The field maps of the sensor configuration snapshot: for each family, the JSON sections and
// where each field sits in the device's 16-bit big-endian words.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvix::sensorconfig {

// How a field's extracted value becomes its JSON value.
enum class Conversion {
  kNumber,            // the extracted unsigned number
  kExposureMode,      // register codes to the index of the code lists; unknown codes stay
  kWhiteBalanceMode,
  kSpecialEffect,
  kFlickMode,
  kPixelFormat,       // "UYVY", "MJPG" or "NONE"
  kSigned4_12,        // fixed-point values, times 10
  kSigned7_8,
  kUnsigned8_8,
  kOffsetUnsigned4_12,  // minus `offset`
  kOffsetUnsigned8_8,
  kHeader,            // a bootdata header field, rendered by its key
};

// The field's most significant bit is `startBit` of the word at `address` (15 = the word's top
// bit); wider fields continue through the following words.
struct ConfigField {
  std::string_view name;
  uint16_t address;
  uint8_t startBit;
  uint16_t bits;
  Conversion conversion = Conversion::kNumber;
  double offset = 0;
};

struct ConfigSection {
  std::string_view name;
  uint8_t device;  // 7-bit I2C address the words are exported from
  std::vector<ConfigField> fields;
};

// The field stored at the top level of the JSON document instead of in its section.
inline constexpr std::string_view kTopLevelField = "MIPIFreq";

// "CameraProfile", "ISPProfiles", "ISPHeader": AP1302 registers and the bootdata EEPROM.
const std::vector<ConfigSection>& IspSections();
// "CameraInfo", "CameraProfile", "ISPProfiles", "ISPHeader": the micro-controller's registers.
const std::vector<ConfigSection>& McuSections();

// An inclusive range of micro-controller registers the MCU family exports word by word.
struct RegisterRange {
  uint16_t first;
  uint16_t last;
};
const std::vector<RegisterRange>& McuExportRanges();

}  // namespace orvix::sensorconfig
