#include "profile/exposure_table.h"

#include <yaml.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/logger.h"
#include "common/regular_file.h"

namespace orvix {

namespace {

// One YAML document read with libyaml (linked into the library, so applications need no YAML
// library of their own); empty when the file cannot be read or parsed.
class YamlDocument {
 public:
  explicit YamlDocument(const std::string& path) {
    if (ReadRegularFile(path, kMaxConfigFileBytes, text_) != FileReadResult::kOk) return;
    yaml_parser_t parser;
    if (yaml_parser_initialize(&parser)) {
      yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
      loaded_ = yaml_parser_load(&parser, &document_) != 0;
      yaml_parser_delete(&parser);
    }
  }
  ~YamlDocument() {
    if (loaded_) yaml_document_delete(&document_);
  }
  YamlDocument(const YamlDocument&) = delete;
  YamlDocument& operator=(const YamlDocument&) = delete;

  const yaml_node_t* Root() { return loaded_ ? yaml_document_get_root_node(&document_) : nullptr; }
  const yaml_node_t* Node(int index) { return yaml_document_get_node(&document_, index); }

  // The text of a scalar node; empty for anything else.
  std::optional<std::string_view> Scalar(const yaml_node_t* node) {
    if (!node || node->type != YAML_SCALAR_NODE) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
  }

  // The value of the first key of mapping `map` that `accept` takes; null when none does or
  // `map` is not a mapping.
  template <typename Accept>
  const yaml_node_t* Find(const yaml_node_t* map, Accept accept) {
    if (!map || map->type != YAML_MAPPING_NODE) return nullptr;
    for (auto* pair = map->data.mapping.pairs.start; pair < map->data.mapping.pairs.top; ++pair) {
      const auto key = Scalar(Node(pair->key));
      if (key && accept(*key)) return Node(pair->value);
    }
    return nullptr;
  }
  const yaml_node_t* Value(const yaml_node_t* map, std::string_view key) {
    return Find(map, [&](std::string_view candidate) { return candidate == key; });
  }
  // The value of the first key that occurs in `name`.
  const yaml_node_t* FirstKeyIn(const yaml_node_t* map, const std::string& name) {
    return Find(map, [&](std::string_view key) { return name.find(key) != std::string::npos; });
  }

  // A whole decimal integer; empty for any other value.
  std::optional<int> Int(const yaml_node_t* node) {
    const auto text = Scalar(node);
    if (!text) return std::nullopt;
    const char* first = text->data();
    const char* last = first + text->size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
  }

 private:
  std::string text_;
  yaml_document_t document_{};
  bool loaded_ = false;
};

bool IsMap(const yaml_node_t* node) { return node && node->type == YAML_MAPPING_NODE; }

}  // namespace

// Unreadable file, bad YAML, or a number that is not an integer: nothing found, the static
// defaults stay.
ExposureLookupResult LookupExposureLimits(const std::string& path, const std::string& cameraName,
                                          const std::function<bool(SensorFormat&)>& readFormat) {
  const ExposureLookupResult none;
  YamlDocument yaml(path);
  const yaml_node_t* product = yaml.FirstKeyIn(yaml.Root(), cameraName);
  if (!IsMap(product)) return none;
  const yaml_node_t* sensors = yaml.Value(product, "sensors");
  if (!IsMap(sensors)) return none;
  const yaml_node_t* sensor = yaml.FirstKeyIn(sensors, cameraName);
  if (!IsMap(sensor)) return none;

  SensorFormat current;
  if (!readFormat(current)) return {ExposureLookup::kFormatUnreadable, {}};

  const yaml_node_t* format = yaml.Value(yaml.Value(sensor, "formats"), current.format);
  if (!IsMap(format)) return none;
  const yaml_node_t* ranges = yaml.Value(format, "ranges");
  if (!ranges || ranges->type != YAML_SEQUENCE_NODE) return none;
  for (auto* item = ranges->data.sequence.items.start; item < ranges->data.sequence.items.top; ++item) {
    const yaml_node_t* entry = yaml.Node(*item);
    if (!IsMap(entry) || !yaml.Value(entry, "width") || !yaml.Value(entry, "height")) continue;
    // A value that is not an integer spoils the file once it is looked at.
    const auto width = yaml.Int(yaml.Value(entry, "width"));
    if (!width) return none;
    if (*width != current.width) continue;
    const auto height = yaml.Int(yaml.Value(entry, "height"));
    if (!height) return none;
    if (*height != current.height) continue;
    const auto min = yaml.Int(yaml.Value(entry, "min"));
    const auto max = yaml.Int(yaml.Value(entry, "max"));
    if (!min || !max) return none;
    if (*min > *max) {
      logging::Log(spdlog::level::err, "Exposure range {}..{} for {}x{} is empty: minimum above maximum", *min,
                   *max, current.width, current.height);
      return none;
    }
    return {ExposureLookup::kFound, {*min, *max}};
  }
  return none;
}

}  // namespace orvix
