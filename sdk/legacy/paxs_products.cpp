/*
 * Reads product IDs as hexadecimal text from the "legacy_product_ids" key of the "OCS" section. An
 * entry that is not a full hex number within 16 bits is logged and skipped, and a missing section
 * or key gives an empty list.
 */
#include "legacy/paxs_products.h"

#include <cstdlib>
#include <string>

#include "common/legacy_logger.h"

namespace orvix::legacy {

std::vector<uint16_t> PaxsProductIds(const ConfigMap& config) {
  std::vector<uint16_t> ids;
  const auto section = config.find("OCS");
  if (section == config.end()) return ids;
  const auto key = section->second.find("legacy_product_ids");
  if (key == section->second.end()) return ids;
  for (const std::string& text : key->second) {
    char* end = nullptr;
    // Base 16 also accepts a leading "0x", so "0x1A2B" and "1a2b" both give 0x1A2B.
    const unsigned long id = std::strtoul(text.c_str(), &end, 16);
    // Empty text needs its own check because strtoul returns 0 with end at the terminator. "12g"
    // fails the end check, and "10000" fails the range check.
    if (text.empty() || *end != '\0' || id > 0xFFFF) {
      OZ_ERROR("Invalid product ID in OxConfig.conf: %s", text.c_str());
      continue;
    }
    ids.push_back(static_cast<uint16_t>(id));
  }
  return ids;
}

}  // namespace orvix::legacy
