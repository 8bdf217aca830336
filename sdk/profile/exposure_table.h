// Default exposure limits per product, sensor, output format and resolution, from
// OxExposure.yaml. The file is read on every lookup so that edits apply at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvix {

struct SensorFormat {
  int width = 0;
  int height = 0;
  std::string format;  // "UYVY", "MJPG" or "Unknown"
};

struct ExposureLimits {
  int min = 0;
  int max = 0;
};

// What a lookup found; only kFound carries limits.
enum class ExposureLookup { kFound, kNoEntry, kFormatUnreadable };

struct ExposureLookupResult {
  ExposureLookup status = ExposureLookup::kNoEntry;
  ExposureLimits limits;
};

// Looks `cameraName` up in the exposure file at `path`: the first root key that occurs in the
// name selects the product, the first key under "sensors" that occurs in it the sensor (an empty
// key occurs in every name). Only then is `readFormat` asked for the camera's current output;
// it returns false when the camera cannot tell. Unreadable or malformed files find nothing.
ExposureLookupResult LookupExposureLimits(const std::string& path, const std::string& cameraName,
                                          const std::function<bool(SensorFormat&)>& readFormat);

}  // namespace orvix
