#include "profile/profile_document_holder.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/pointer.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "common/logger.h"
#include "common/text.h"
#include "profile/profile_schema.h"

namespace {

using orvix::Status;
using rapidjson::Value;

// Deep nesting must not exhaust the stack: every parse is iterative.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;
// A profile itself nests a few levels, but members the schema does not name may hold values of
// any shape, and documents with such values 10,000 deep load. Validation costs grow with the
// square of the depth: at this limit a document takes well under a second, at 128k levels it took
// half a minute.
constexpr size_t kMaxProfileDepth = 16384;

template <class Property>
struct NamedProperty {
  std::string_view name;
  Property id;
};

constexpr NamedProperty<OX_UVC_IMAGE_PROPERTIES> kUvcProperties[] = {
    {"Brightness", OX_UVC_BRIGHTNESS},
    {"Contrast", OX_UVC_CONTRAST},
    {"Hue", OX_UVC_HUE},
    {"Saturation", OX_UVC_SATURATION},
    {"Sharpness", OX_UVC_SHARPNESS},
    {"Gamma", OX_UVC_GAMMA},
    {"WhiteBalanceTemperature", OX_UVC_WHITE_BALANCE},
    {"BacklightCompensation", OX_UVC_BACKLIGHT_COMPENSATION},
    {"ExposureGain", OX_UVC_GAIN},
    {"Pan", OX_UVC_PAN},
    {"Tilt", OX_UVC_TILT},
    {"Zoom", OX_UVC_ZOOM},
    {"ExposureTime", OX_UVC_EXPOSURE},
};

// The control that supplies the automatic-mode flag of a UVC control, and is no control itself.
struct AutoModeSource {
  const char* control;
  const char* mode;
};
constexpr AutoModeSource kUvcAutoModes[] = {
    {"WhiteBalanceTemperature", "WhiteBalanceMode"},
    {"ExposureTime", "ExposureMode"},
};

template <class Property, size_t N>
std::optional<Property> Find(const NamedProperty<Property> (&table)[N], std::string_view name) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

using orvix::logging::Log;

std::string_view Name(const Value& string) { return {string.GetString(), string.GetStringLength()}; }

const Value* Member(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto member = object.FindMember(name);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

std::optional<int> IntMember(const Value& object, const char* name) {
  const Value* value = Member(object, name);
  if (!value || !value->IsInt()) return std::nullopt;
  return value->GetInt();
}

// The name a listed format is matched by.
const char* PixelFormatName(OX_IMAGE_FORMAT format) {
  switch (format) {
    case OX_FORMAT_YUY2: return "YUY2";
    case OX_FORMAT_NV12: return "NV12";
    case OX_FORMAT_MJPG: return "MJPG";
    default: return "UYVY";
  }
}

template <class Pointer>
std::string UriFragment(const Pointer& pointer) {
  rapidjson::StringBuffer text;
  pointer.StringifyUriFragment(text);
  return text.GetString();
}

const char* TypeName(const Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "boolean";
    case rapidjson::kObjectType: return "object";
    case rapidjson::kArrayType: return "array";
    case rapidjson::kStringType: return "string";
    default: return value.IsInt64() || value.IsUint64() ? "integer" : "number";
  }
}

// The validator's verdict as a JSON object: the failed keyword with where it failed in the
// document and in the schema, what the schema expected and what the document holds.
std::string ErrorReport(const rapidjson::SchemaValidator& validator, const rapidjson::Document& schema,
                        const rapidjson::Document& document) {
  rapidjson::Document report(rapidjson::kObjectType);
  auto& allocator = report.GetAllocator();
  const char* keyword = validator.GetInvalidSchemaKeyword() ? validator.GetInvalidSchemaKeyword() : "";
  Value detail(rapidjson::kObjectType);
  const std::string instanceRef = UriFragment(validator.GetInvalidDocumentPointer());
  const std::string schemaRef = UriFragment(validator.GetInvalidSchemaPointer());
  detail.AddMember("instanceRef", Value(instanceRef.c_str(), allocator), allocator);
  detail.AddMember("schemaRef", Value(schemaRef.c_str(), allocator), allocator);
  const Value* rule = validator.GetInvalidSchemaPointer().Get(schema);
  const Value* actual = validator.GetInvalidDocumentPointer().Get(document);
  const Value* expected = rule ? Member(*rule, keyword) : nullptr;
  if (expected) detail.AddMember("expected", Value(*expected, allocator), allocator);
  if (actual && std::string_view(keyword) == "required" && expected && expected->IsArray()) {
    Value missing(rapidjson::kArrayType);
    for (const auto& name : expected->GetArray()) {
      if (name.IsString() && !Member(*actual, name.GetString())) missing.PushBack(Value(name, allocator), allocator);
    }
    detail.AddMember("missing", missing, allocator);
  } else if (actual && std::string_view(keyword) == "type") {
    detail.AddMember("actual", rapidjson::StringRef(TypeName(*actual)), allocator);
  } else if (actual && !actual->IsObject() && !actual->IsArray()) {
    detail.AddMember("actual", Value(*actual, allocator), allocator);
  }
  report.AddMember(Value(keyword, allocator), detail, allocator);
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  report.Accept(writer);
  return text.GetString();
}

// Runs the validator over the text once more as a stream of events: walking the parsed document
// instead would recurse once per nesting level.
bool ValidText(const std::string& text, rapidjson::SchemaValidator& validator) {
  rapidjson::MemoryStream memory(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
  rapidjson::Reader reader;
  reader.Parse<kParseFlags>(stream, validator);
  return validator.IsValid();
}

}  // namespace

ProfileDocumentHolder::ProfileDocumentHolder(ProfileTarget& target) : target_(target) {}

ProfileDocumentHolder::~ProfileDocumentHolder() = default;

Status ProfileDocumentHolder::LoadProfileConfig(const std::string& profile) {
  rapidjson::Document schemaDocument;
  schemaDocument.Parse(kProfileSchema);
  if (schemaDocument.HasParseError()) {
    Log(spdlog::level::err, "Schema parsing failed: {}", static_cast<int>(schemaDocument.GetParseError()));
    return Status::kFailed;
  }
  const rapidjson::SchemaDocument schema(schemaDocument);
  rapidjson::SchemaValidator validator(schema);

  // The validator's cost grows with the square of the nesting: refuse what no profile can be first.
  if (!orvix::JsonNestingWithin(profile, kMaxProfileDepth)) {
    Log(spdlog::level::err, "Profile document nested deeper than {} levels", kMaxProfileDepth);
    return Status::kFailed;
  }
  auto document = std::make_unique<rapidjson::Document>();
  document->Parse<kParseFlags>(profile.data(), profile.size());
  // Text that is not JSON leaves a null document, which fails on the schema's root type.
  bool valid = false;
  if (document->HasParseError()) {
    document->SetNull();
    valid = document->Accept(validator);
  } else {
    valid = ValidText(profile, validator);
  }
  if (!valid) {
    Log(spdlog::level::err, "Validation of schema failed, here is why: ");
    Log(spdlog::level::err, "Invalid schema: {}", UriFragment(validator.GetInvalidSchemaPointer()));
    Log(spdlog::level::err, "Invalid keyword: {}",
        validator.GetInvalidSchemaKeyword() ? validator.GetInvalidSchemaKeyword() : "");
    Log(spdlog::level::err, "Invalid document: {}", UriFragment(validator.GetInvalidDocumentPointer()));
    Log(spdlog::level::err, "Error at: {}", ErrorReport(validator, schemaDocument, *document));
    return Status::kFailed;
  }
  document_ = std::move(document);
  return Status::kOk;
}

Status ProfileDocumentHolder::ActivateProfileStreaming() {
  if (!document_) {
    Log(spdlog::level::err, "Document holder is not initialized");
    return Status::kFailed;
  }
  std::vector<OxFormat> formats;
  if (target_.GetFormatList(formats) != 0) {
    Log(spdlog::level::err, "Get format list failed");
    return Status::kFailed;
  }
  const Value* cameraProfile = Member(*document_, "CameraProfile");
  const Value* pixelFormat = cameraProfile ? Member(*cameraProfile, "PixelFormat") : nullptr;
  const auto height = cameraProfile ? IntMember(*cameraProfile, "Height") : std::nullopt;
  const auto width = cameraProfile ? IntMember(*cameraProfile, "Width") : std::nullopt;
  if (!pixelFormat || !pixelFormat->IsString() || !height || !width) {
    Log(spdlog::level::err, "Camera profile is not found");
    return Status::kFailed;
  }
  const std::string_view wanted = Name(*pixelFormat);
  Log(spdlog::level::trace, "osp profile width: {}, height: {}, format: {}", *width, *height, wanted);
  for (const auto& format : formats) {
    Log(spdlog::level::trace, "format width: {}, height: {}, format: {}", format.width, format.height,
        PixelFormatName(format.format));
    if (format.width == *width && format.height == *height && wanted == PixelFormatName(format.format)) {
      return orvix::StatusOf(target_.SetFormat(format) == 0);
    }
  }
  Log(spdlog::level::err, "Format is not found");
  return Status::kFailed;
}

Status ProfileDocumentHolder::ActivateProfileImageProcessing() {
  if (!document_) {
    Log(spdlog::level::err, "Document holder is not initialized");
    return Status::kFailed;
  }
  const Value* controlMode = Member(*document_, "ControlMode");
  const Value* uvcProfiles = Member(*document_, "UVCProfiles");
  const Value* ispProfiles = Member(*document_, "ISPProfiles");
  if (!controlMode || !controlMode->IsString() || !uvcProfiles || !uvcProfiles->IsObject() || !ispProfiles ||
      !ispProfiles->IsObject()) {
    Log(spdlog::level::err, "Control mode, UVC profiles or ISP profiles is not found");
    return Status::kFailed;
  }
  const std::string_view mode = Name(*controlMode);
  Log(spdlog::level::trace, "contorlMode: {}", mode);

  if (mode.find("UVC") != std::string_view::npos) {
    for (const auto& member : uvcProfiles->GetObject()) {
      const std::string_view name = Name(member.name);
      const bool isModeSource = std::any_of(std::begin(kUvcAutoModes), std::end(kUvcAutoModes),
                                            [&](const AutoModeSource& source) { return name == source.mode; });
      if (isModeSource) continue;
      const auto property = Find(kUvcProperties, name);
      if (!property) {
        Log(spdlog::level::err, "UVC profile name is not found {}", name);
        continue;
      }
      // Members outside the schema may hold anything.
      if (!member.value.IsInt()) {
        Log(spdlog::level::err, "UVC profile value is not an integer {}", name);
        continue;
      }
      int flag = 0;
      for (const auto& source : kUvcAutoModes) {
        if (name == source.control) flag = IntMember(*uvcProfiles, source.mode).value_or(0);
      }
      // One control the camera refuses does not stop the others, but it is not passed over in silence.
      if (target_.SetUVCImageProcessing(*property, member.value.GetInt(), flag) != 0) {
        Log(spdlog::level::warn, "UVC profile {} is not applied", name);
      }
      Log(spdlog::level::trace, "uvc_profile name: {}, value: {}", name, member.value.GetInt());
    }
  } else if (mode.find("ISP") != std::string_view::npos) {
    for (const auto& member : ispProfiles->GetObject()) {
      const std::string_view name = Name(member.name);
      const int property = target_.IspPropertyNamed(name);
      if (property < 0) {
        Log(spdlog::level::err, "ISP profile name is not found {}", name);
        continue;
      }
      if (!member.value.IsInt()) {
        Log(spdlog::level::err, "ISP profile value is not an integer {}", name);
        continue;
      }
      if (!Ok(target_.SetISPImageProcessing(property, member.value.GetInt()))) {
        Log(spdlog::level::warn, "ISP profile {} is not applied", name);
      }
      Log(spdlog::level::trace, "isp_profile name: {}, value: {}", name, member.value.GetInt());
    }
  }
  return Status::kOk;
}
