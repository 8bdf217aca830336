#include "profile/sensor_config_maps.h"

#include "protocol/ap1302_maps.h"
#include "protocol/bootdata_header.h"

namespace orvix::sensorconfig {

namespace {

using C = Conversion;

constexpr uint8_t kAp1302 = 0x3D;
constexpr uint8_t kEeprom = 0x54;
constexpr uint8_t kMcu = 0x48;
constexpr uint16_t kMcuHeaderBase = 0x4000;
constexpr uint16_t kMcuProfileFlag = 0x4100;

// The bootdata header fields, moved to where the family keeps the header.
std::vector<ConfigField> HeaderFields(uint16_t base) {
  std::vector<ConfigField> fields;
  for (const auto& field : bootdata::HeaderFieldMap()) {
    fields.push_back({field.key, static_cast<uint16_t>(base + field.wordOffset), field.startBit,
                      static_cast<uint16_t>(field.bits), C::kHeader});
  }
  return fields;
}

}  // namespace

const std::vector<ConfigSection>& IspSections() {
  static const std::vector<ConfigSection> sections = {
      {"CameraProfile",
       kAp1302,
       {
           {"Framerate", 0x2020, 15, 8},
           {"Height", 0x2002, 15, 16},
           {"PixelFormat", 0x2012, 7, 8, C::kPixelFormat},
           {"Width", 0x2000, 15, 16},
           {"Throughput", 0x6132, 15, 10},
       }},
      {"ISPProfiles",
       kAp1302,
       {
           // The gain is the high byte of 0x5006 (gain << 8): bits 15..8.
           {"ExposureGain", 0x5006, 15, 8},
           {"ExposureMode", 0x5002, 3, 4, C::kExposureMode},
           {"ExposureTime", 0x500C, 15, 32},
           {"ExposureMinTime", 0x2024, 15, 32},
           {"ExposureMaxTime", 0x2028, 15, 32},
           {"WhiteBalanceMode", 0x5100, 3, 4, C::kWhiteBalanceMode},
           {"WhiteBalanceTemperature", 0x510A, 15, 16},
           // Signed 7.8 like the on-camera profile renders the same register.
           {"BacklightCompensation", 0x501A, 15, 16, C::kSigned7_8},
           {"Brightness", 0x7000, 15, 16, C::kSigned4_12},
           {"JpegQual", 0x1018, 7, 8},
           {"Contrast", 0x7002, 15, 16, C::kSigned4_12},
           {"Denoise", 0x700C, 15, 16, C::kSigned4_12},
           {"SpecialEffectMode", 0x1016, 3, 4, C::kSpecialEffect},
           {"FlipMode", 0x100C, 2, 3},
           {"FlickMode", 0x5440, 15, 16, C::kFlickMode},
           {"Gamma", 0x700A, 15, 16, C::kSigned4_12},
           {"Saturation", 0x7006, 15, 16, C::kSigned4_12},
           {"Sharpness", 0x7010, 15, 16, C::kSigned4_12},
           {"Zoom", 0x1010, 15, 16, C::kUnsigned8_8},
           {"Pan", 0x118C, 15, 16, C::kUnsigned8_8},
           {"Tilt", 0x118E, 15, 16, C::kUnsigned8_8},
           {"MIPIFreq", 0x6034, 15, 16},
       }},
      {"ISPHeader", kEeprom, HeaderFields(0)},
  };
  return sections;
}

const std::vector<ConfigSection>& McuSections() {
  static const std::vector<ConfigSection> sections = [] {
    std::vector<ConfigField> info;
    for (const auto& [name, field] : IspInfoFieldMap()) {
      info.push_back({name, field.reg, field.highBit, static_cast<uint16_t>(field.width)});
    }
    // The profile check of this family is the on-camera profile's flag byte.
    std::vector<ConfigField> header = HeaderFields(kMcuHeaderBase);
    for (auto& field : header) {
      if (field.name == "ProfileCheck") field = {field.name, kMcuProfileFlag, 15, 8, C::kHeader};
    }
    return std::vector<ConfigSection>{
        {"CameraInfo", kMcu, std::move(info)},
        {"CameraProfile",
         kMcu,
         {
             {"Framerate", 0x310A, 7, 8},
             {"Height", 0x3102, 15, 16},
             {"PixelFormat", 0x3104, 7, 8, C::kPixelFormat},
             {"Width", 0x3100, 15, 16},
             {"Throughput", 0x3108, 15, 16},
         }},
        {"ISPProfiles",
         kMcu,
         {
             {"ExposureGain", 0x3124, 7, 8},
             {"ExposureMode", 0x3116, 7, 8, C::kExposureMode},
             {"ExposureTime", 0x3118, 15, 32},
             {"ExposureMinTime", 0x310C, 15, 32},
             {"ExposureMaxTime", 0x3110, 15, 32},
             {"WhiteBalanceMode", 0x3136, 7, 8, C::kWhiteBalanceMode},
             {"WhiteBalanceTemperature", 0x3138, 15, 16},
             // Stored with an offset that keeps them non-negative (unsigned), as the family
             // writes them: contrast up to 5.0 is 0xA000.
             {"BacklightCompensation", 0x3130, 15, 16, C::kOffsetUnsigned8_8, 15},
             {"Brightness", 0x313E, 15, 16, C::kOffsetUnsigned4_12, 1},
             {"JpegQual", 0x3180, 7, 8},
             {"Contrast", 0x3144, 15, 16, C::kOffsetUnsigned4_12, 5},
             {"Denoise", 0x3156, 15, 16, C::kOffsetUnsigned4_12, 2},
             {"SpecialEffectMode", 0x3164, 7, 8, C::kSpecialEffect},
             {"FlipMode", 0x3162, 7, 8},
             // The micro-controller keeps the whole 16-bit flicker code (0x3C01 ...).
             {"FlickMode", 0x317C, 15, 16, C::kFlickMode},
             {"Gamma", 0x3150, 15, 16, C::kOffsetUnsigned4_12, 0},
             {"Saturation", 0x314A, 15, 16, C::kOffsetUnsigned4_12, 0},
             {"Sharpness", 0x315C, 15, 16, C::kOffsetUnsigned4_12, 2},
             {"Zoom", 0x3168, 15, 16, C::kUnsigned8_8},
             {"Pan", 0x316E, 15, 16, C::kUnsigned8_8},
             {"Tilt", 0x3170, 15, 16, C::kUnsigned8_8},
             {"MIPIFreq", 0x317E, 15, 16},
         }},
        {"ISPHeader", kMcu, std::move(header)},
    };
  }();
  return sections;
}

const std::vector<RegisterRange>& McuExportRanges() {
  static const std::vector<RegisterRange> ranges = {
      {0x3000, 0x300A},  // information
      {0x3100, 0x318E},  // image controls
      {0x5000, 0x503E},  // IMU control
      {0x4000, 0x414E},  // bootdata header and profile record
      {0x5100, 0x513E},  // IMU magnetometer
  };
  return ranges;
}

}  // namespace orvix::sensorconfig
