// Decode of a sensor configuration file into a JSON document shaped like a profile.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "profile/sensor_config_maps.h"

namespace orvix::sensorconfig {

// Register address -> 16-bit value; the last record of an address wins.
using WordMap = std::map<uint16_t, uint16_t>;

// The field's bits from the words at its address and after; empty when a word it spans has no
// record.
std::optional<uint64_t> ExtractField(const ConfigField& field, const WordMap& words);

// Reads `binPath` and writes the decoded document to `jsonPath` (indented by four spaces).
// A file too short for its name and version, or ending in a torn record, is refused before
// `jsonPath` is touched.
int DecodeSensorConfig(const std::string& binPath, const std::string& jsonPath);

}  // namespace orvix::sensorconfig
