// The USB product IDs whose cameras the legacy API drives as PAXS cameras: the key
// "legacy_product_ids" of the PAXS section of OxConfig.conf. A missing key lists none.
#pragma once

#include <cstdint>
#include <vector>

#include "common/config_file.h"

namespace orvix::legacy {

std::vector<uint16_t> PaxsProductIds(const ConfigMap& config);

}  // namespace orvix::legacy
