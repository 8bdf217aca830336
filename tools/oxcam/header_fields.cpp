/*
 * Turns the packed V2 and V3 bootdata header records into ordered JSON objects whose keys keep the
 * record's field order. Text fields are filtered to printable ASCII, byte arrays become lowercase
 * hex strings and checksums become fixed-width hex.
 */
#include "header_fields.h"

#include <fmt/format.h>

#include <string>

namespace oxcam {
namespace {

// Header text fields are NUL-padded bytes of no fixed character set: shown as printable ASCII.
std::string Text(const char* bytes, size_t size) {
  std::string text;
  // The loop stops at the first NUL or at the field's size, whichever comes first, so a field with
  // no NUL is still bounded. Any byte outside 0x20..0x7E, 0xC3 for one, shows as '?'.
  for (size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  // Two digits per byte with no separator, so {0x0a, 0xff} gives "0aff".
  for (size_t i = 0; i < size; ++i) text += fmt::format("{:02x}", bytes[i]);
  return text;
}

// The value is padded to at least four hex digits, and wider values print in full.
std::string Checksum(unsigned value) { return fmt::format("0x{:04x}", value); }

}  // namespace

// The packed records' fields are copied out: they cannot be bound to references.
nlohmann::ordered_json HeaderFields(const OxHeaderV2& h) {
  return {{"HeaderVersion", unsigned{h.headerVersion}},
          {"ContentOffset", unsigned{h.contentOffset}},
          {"ProductName", Text(h.productName, sizeof(h.productName))},
          {"ProductVersion", unsigned{h.productVersion}},
          {"HeadInfo", Text(h.headInfo, sizeof(h.headInfo))},
          {"LensVersion", unsigned{h.lensVersion}},
          {"ContentVersion", unsigned{h.contentVersion}},
          {"ContentChecksum", fmt::format("0x{:08x}", uint32_t{h.contentChecksum})},
          {"ContentLength", uint32_t{h.contentLen}},
          {"PllBootdataLength", unsigned{h.pllBootdataLen}}};
}

nlohmann::ordered_json HeaderFields(const OxHeaderV3& h) {
  return {{"HeaderVersion", unsigned{h.headerVersion}},
          {"ContentOffset", unsigned{h.contentOffset}},
          {"SensorType", fmt::format("0x{:04x}", unsigned{h.sensorType})},
          {"SensorFuseID", Hex(h.sensorFuseId, sizeof(h.sensorFuseId))},
          {"ProductName", Text(h.productName, sizeof(h.productName))},
          {"LensID", Hex(h.lensId, sizeof(h.lensId))},
          {"FixChecksum", Checksum(h.fixChecksum)},
          {"RMFWVersion", fmt::format("{}.{}", h.rmFwVersion[0], h.rmFwVersion[1])},
          {"VendorFWVersion", unsigned{h.vendorFwVersion}},
          {"CustomNumber", unsigned{h.customNumber}},
          {"BuildDate", fmt::format("{:02}-{:02}-{:02} {:02}:{:02}:{:02}", h.recordYear, h.recordMonth, h.recordDay,
                                    h.recordHour, h.recordMinute, h.recordSecond)},
          {"MIPIDataRate", unsigned{h.mipiDatarate}},
          {"ContentLength", uint32_t{h.contentLen}},
          {"ContentChecksum", Checksum(h.contentChecksum)},
          {"TotalChecksum", Checksum(h.totalChecksum)}};
}

}  // namespace oxcam
