#include "profile/sensor_config_decode.h"

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "protocol/feature_codes.h"
#include "common/config_file.h"
#include "common/logger.h"
#include "common/regular_file.h"
#include "common/utf8_path.h"
#include "profile/sensor_config_file.h"

namespace orvix::sensorconfig {

namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

constexpr int kWordBits = 16;
constexpr size_t kMaxFieldWords = 4;  // fields are at most 64 bits wide

// What the file holds.
struct Snapshot {
  std::string name;
  WordMap words;
};

// The text of NUL-padded bytes, read as Latin-1 so that any byte gives valid UTF-8.
std::string Text(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t byte : bytes) {
    if (byte == 0) break;
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

bool ReadSnapshot(std::istream& in, Snapshot& snapshot) {
  std::array<uint8_t, kPreambleSize> preamble{};
  if (!in.read(reinterpret_cast<char*>(preamble.data()), preamble.size())) return false;
  snapshot.name = Text(std::span(preamble).first(kNameSize));
  RecordBytes record{};
  while (in.read(reinterpret_cast<char*>(record.data()), record.size())) {
    snapshot.words[RecordAddress(record)] = RecordValue(record);
  }
  return in.gcount() == 0;  // a partial record at the end is a torn file
}

// The section of the product configuration whose products occur in `name`; a later match in
// the map's order replaces an earlier one.
std::string FamilyOf(const std::string& name) {
  ConfigMap config;
  const std::string path = FindConfigFile("OxConfig");
  if (!path.empty()) ReadConfigFile(path, config);
  std::string family;
  for (const auto& [section, keys] : config) {
    for (const auto& [key, products] : keys) {
      if (key != "products") continue;
      for (const auto& product : products) {
        if (product.empty() || name.find(product) != std::string::npos) family = section;
      }
    }
  }
  return family;
}

const std::vector<ConfigSection>* SectionsOf(const std::string& family) {
  if (family == "OCI") return &IspSections();
  if (family == "OCS" || family == "PAXS") return &McuSections();
  return nullptr;
}

Value JsonString(const std::string& text, Allocator& allocator) {
  return Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Fixed-point values are stored as ten times the value: rounded to two decimals (halves away
// from zero), then truncated to one.
int64_t Tenths(double value) { return std::llround(value * 100) / 10; }

double FixedPoint(Conversion conversion, uint16_t w, double offset) {
  const int high = w >> 8;
  const double low8 = (w & 0xFF) / 256.0;
  const double low12 = (w & 0xFFF) / 4096.0;
  switch (conversion) {
    case Conversion::kSigned4_12: return ((w >> 12) >= 8 ? (w >> 12) - 16 : (w >> 12)) + low12;
    case Conversion::kSigned7_8: return (w > 0x7FFF ? high - 256 : high) + low8;
    case Conversion::kUnsigned8_8: return high + low8;
    case Conversion::kOffsetUnsigned4_12: return (w >> 12) + low12 - offset;
    case Conversion::kOffsetUnsigned8_8: return (high > 128 ? high - 256 : high) + low8 - offset;
    default: return 0;
  }
}

// A register code as the index of its code list; a code outside the list stays as it is.
Value Coded(const fixed::CodeList& list, uint64_t code) {
  const auto index = code <= 0xFFFF ? list.IndexOf(static_cast<uint16_t>(code)) : std::nullopt;
  return index ? Value(*index) : Value(code);
}

Value PixelFormatName(uint64_t code) {
  switch (code) {
    case 0x50: return Value(rapidjson::StringRef("UYVY"));
    case 0x01: return Value(rapidjson::StringRef("MJPG"));
    default: return Value(rapidjson::StringRef("NONE"));
  }
}

Value Converted(const ConfigField& field, uint64_t value) {
  switch (field.conversion) {
    case Conversion::kExposureMode: return Coded(kExposureModeList, value);
    case Conversion::kWhiteBalanceMode: return Coded(kWhiteBalanceModeList, value);
    case Conversion::kSpecialEffect: return Coded(kSpecialEffectList, value);
    case Conversion::kFlickMode: return Coded(kFlickerList, value);
    case Conversion::kPixelFormat: return PixelFormatName(value);
    case Conversion::kNumber:
    case Conversion::kHeader: return Value(value);
    default:
      return Value(Tenths(FixedPoint(field.conversion, static_cast<uint16_t>(value), field.offset)));
  }
}

// How a bootdata header field is shown, and how many header bytes it takes.
enum class Rendering { kNumber, kChecksum, kHexDigits, kVersion, kText, kDate, kByteHex };
struct HeaderRule {
  std::string_view key;
  Rendering rendering;
  size_t bytes;
};
constexpr HeaderRule kHeaderRules[] = {
    {"HeaderVersion", Rendering::kNumber, 1},     {"ContentOffset", Rendering::kNumber, 2},
    {"SensorType", Rendering::kNumber, 2},        {"SensorFuseID", Rendering::kHexDigits, 16},
    {"ProductName", Rendering::kText, 64},        {"LensID", Rendering::kText, 16},
    {"FixChecksum", Rendering::kChecksum, 2},     {"RMFWVersion", Rendering::kVersion, 2},
    {"VendorFWVersion", Rendering::kNumber, 2},   {"CustomNumber", Rendering::kNumber, 2},
    {"BuildDate", Rendering::kDate, 6},           {"MIPIDataRate", Rendering::kNumber, 2},
    {"ContentLength", Rendering::kNumber, 4},     {"ContentChecksum", Rendering::kChecksum, 2},
    {"TotalChecksum", Rendering::kChecksum, 2},   {"ProfileCheck", Rendering::kByteHex, 1},
};

// The header's bytes in header order: the word at an even address holds that byte high and the
// next one low. A field with start bit 7 begins at the low byte of its word.
std::optional<std::vector<uint8_t>> HeaderBytes(const ConfigField& field, size_t count, const WordMap& words) {
  const uint32_t first = field.address + (field.startBit >= 8 ? 0u : 1u);
  std::vector<uint8_t> bytes;
  for (uint32_t at = first; at < first + count; ++at) {
    const auto word = words.find(static_cast<uint16_t>(at & ~1u));
    if (at > 0xFFFF || word == words.end()) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(at % 2 == 0 ? word->second >> 8 : word->second));
  }
  return bytes;
}

uint64_t LittleEndian(const std::vector<uint8_t>& bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

Value HeaderValue(const ConfigField& field, const WordMap& words, Allocator& allocator) {
  const HeaderRule* rule = nullptr;
  for (const auto& candidate : kHeaderRules) {
    if (candidate.key == field.name) rule = &candidate;
  }
  if (!rule) return Value();
  const auto bytes = HeaderBytes(field, rule->bytes, words);
  if (!bytes) return Value();
  std::string text;
  switch (rule->rendering) {
    case Rendering::kNumber: return Value(LittleEndian(*bytes));
    case Rendering::kChecksum: text = fmt::format("0x{:04x}", LittleEndian(*bytes)); break;
    case Rendering::kByteHex: text = fmt::format("0x{:02x}", (*bytes)[0]); break;
    case Rendering::kHexDigits:
      for (uint8_t byte : *bytes) text += fmt::format("{:02x}", byte);
      break;
    case Rendering::kVersion: text = fmt::format("{}.{}", (*bytes)[0], (*bytes)[1]); break;
    case Rendering::kText: text = Text(*bytes); break;
    case Rendering::kDate: {
      const auto& d = *bytes;
      text = fmt::format("{:02}-{:02}-{:02} {:02}:{:02}:{:02}", d[0], d[1], d[2], d[3], d[4], d[5]);
      break;
    }
  }
  return JsonString(text, allocator);
}

// A field one of whose words has no record is written as null: the snapshot does not know it,
// and a made-up number would pass for a camera setting if the document is loaded as a profile.
Value FieldValue(const ConfigField& field, const WordMap& words, Allocator& allocator) {
  if (field.conversion == Conversion::kHeader) return HeaderValue(field, words, allocator);
  const auto value = ExtractField(field, words);
  return value ? Converted(field, *value) : Value();
}

Value& MemberObject(rapidjson::Document& document, std::string_view name) {
  const Value key(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
  auto member = document.FindMember(key);
  if (member == document.MemberEnd()) {
    document.AddMember(Value(key, document.GetAllocator()), Value(rapidjson::kObjectType), document.GetAllocator());
    member = document.FindMember(key);
  }
  return member->value;
}

void AddString(Value& object, const char* key, const std::string& text, Allocator& allocator) {
  object.AddMember(rapidjson::StringRef(key), JsonString(text, allocator), allocator);
}

rapidjson::Document BuildDocument(const Snapshot& snapshot) {
  rapidjson::Document document(rapidjson::kObjectType);
  auto& allocator = document.GetAllocator();
  if (const auto* sections = SectionsOf(FamilyOf(snapshot.name))) {
    for (const auto& section : *sections) {
      for (const auto& field : section.fields) {
        Value key(rapidjson::StringRef(field.name.data(), static_cast<rapidjson::SizeType>(field.name.size())));
        Value value = FieldValue(field, snapshot.words, allocator);
        if (field.name == kTopLevelField) {
          document.AddMember(key, value, allocator);
        } else {
          MemberObject(document, section.name).AddMember(key, value, allocator);
        }
      }
    }
  }
  Value uvc(rapidjson::kObjectType);
  for (const char* name : {"ExposureTime", "ExposureGain", "ExposureMode", "WhiteBalanceMode",
                           "WhiteBalanceTemperature", "Brightness", "Contrast", "Hue", "Gamma", "Saturation",
                           "Sharpness", "Zoom", "Pan", "Tilt", "BacklightCompensation"}) {
    uvc.AddMember(rapidjson::StringRef(name), 0, allocator);
  }
  document.AddMember("UVCProfiles", uvc, allocator);
  AddString(document, "ProfileName", "SensorConfig", allocator);
  AddString(document, "ProductName", snapshot.name, allocator);
  AddString(document, "GenerateDate", "", allocator);
  AddString(document, "ControlMode", "ISP", allocator);
  AddString(document, "ProfileVersion", "", allocator);
  return document;
}

}  // namespace

std::optional<uint64_t> ExtractField(const ConfigField& field, const WordMap& words) {
  if (field.bits == 0 || field.startBit >= kWordBits) return std::nullopt;
  // Bits beyond the first word's `startBit + 1` continue in the following words.
  const int beyond = std::max(0, int{field.bits} - field.startBit - 1);
  const size_t count = 1 + static_cast<size_t>((beyond + kWordBits - 1) / kWordBits);
  if (count > kMaxFieldWords) return std::nullopt;
  uint64_t joined = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto word = words.find(static_cast<uint16_t>(field.address + 2 * i));
    if (field.address + 2 * i > 0xFFFF || word == words.end()) return std::nullopt;
    joined = joined << kWordBits | word->second;
  }
  const int shift = kWordBits * static_cast<int>(count - 1) + field.startBit - field.bits + 1;
  const uint64_t mask = field.bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << field.bits) - 1;
  return (joined >> shift) & mask;
}

int DecodeSensorConfig(const std::string& binPath, const std::string& jsonPath) {
  Snapshot snapshot;
  std::string bytes;
  std::istringstream in;
  if (ReadRegularFile(binPath, kMaxDataFileBytes, bytes) == FileReadResult::kOk) {
    in = std::istringstream(std::move(bytes), std::ios::binary);
  } else {
    in.setstate(std::ios::failbit);
  }
  if (!in || !ReadSnapshot(in, snapshot)) {
    OX_ERROR("Fail to read the sensor binary config file. Please ensure the config path is correct.");
    return -1;
  }
  std::ofstream out(orvix::PathOf(jsonPath), std::ios::trunc);
  if (!out) {
    OX_ERROR("Fail to write the json file. Please ensure the json file path is correct.");
    return -1;
  }
  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  writer.SetIndent(' ', 4);
  BuildDocument(snapshot).Accept(writer);
  out.write(text.GetString(), static_cast<std::streamsize>(text.GetSize()));
  out.close();
  if (!out) {
    OX_ERROR("Fail to write json file.");
    return -1;
  }
  return 0;
}

}  // namespace orvix::sensorconfig
