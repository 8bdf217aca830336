#include "profile/exposure_table.h"

#include <yaml-cpp/yaml.h>

#include <exception>

namespace orvix {

namespace {

// The first key of `map` that occurs in `name`; "" when none does (or `map` is not a map).
std::string FirstKeyIn(const YAML::Node& map, const std::string& name) {
  if (!map.IsMap()) return "";
  for (const auto& entry : map) {
    if (!entry.first.IsScalar()) continue;
    const std::string key = entry.first.Scalar();
    if (name.find(key) != std::string::npos) return key;
  }
  return "";
}

ExposureLookupResult Lookup(const std::string& path, const std::string& cameraName,
                            const std::function<bool(SensorFormat&)>& readFormat) {
  const ExposureLookupResult none;
  const YAML::Node root = YAML::LoadFile(path);
  if (!root.IsMap()) return none;
  const YAML::Node product = root[FirstKeyIn(root, cameraName)];
  if (!product.IsMap()) return none;
  const YAML::Node sensors = product["sensors"];
  if (!sensors.IsMap()) return none;
  const YAML::Node sensor = sensors[FirstKeyIn(sensors, cameraName)];
  if (!sensor.IsMap()) return none;

  SensorFormat current;
  if (!readFormat(current)) return {ExposureLookup::kFormatUnreadable, {}};

  const YAML::Node formats = sensor["formats"];
  if (!formats.IsMap()) return none;
  const YAML::Node format = formats[current.format];
  if (!format.IsMap()) return none;
  const YAML::Node ranges = format["ranges"];
  if (!ranges.IsSequence()) return none;
  for (const auto& entry : ranges) {
    if (!entry.IsMap() || !entry["width"] || !entry["height"]) continue;
    if (entry["width"].as<int>() == current.width && entry["height"].as<int>() == current.height) {
      return {ExposureLookup::kFound, {entry["min"].as<int>(), entry["max"].as<int>()}};
    }
  }
  return none;
}

}  // namespace

ExposureLookupResult LookupExposureLimits(const std::string& path, const std::string& cameraName,
                                          const std::function<bool(SensorFormat&)>& readFormat) {
  try {
    return Lookup(path, cameraName, readFormat);
  } catch (const std::exception&) {
    // Unreadable file, bad YAML, or a number that is not an integer: the static defaults stay.
    return {};
  }
}

}  // namespace orvix
