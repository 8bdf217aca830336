// Locating and reading the configuration files installed beside the library.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace orvix {

// Section -> key -> values in file order (repeated keys accumulate).
using ConfigMap = std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>;

// "OxConfig" finds OxConfig.conf, "OxExposure" finds OxExposure.yaml. Returns the first candidate
// that exists, or "" after logging every candidate tried.
std::string FindConfigFile(const std::string& name);

// Parses an OxConfig.conf file into `map`; 0 or -1.
int ReadConfigFile(const std::string& path, ConfigMap& map);

}  // namespace orvix
