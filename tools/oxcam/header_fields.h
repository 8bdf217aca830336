// The fields of a bootdata header record as the tools show them, in the record's order.
#pragma once

#include <nlohmann/json.hpp>

#include "orvixsdk/orvixsdk.h"

namespace oxcam {

nlohmann::ordered_json HeaderFields(const OxHeaderV2& header);
nlohmann::ordered_json HeaderFields(const OxHeaderV3& header);

}  // namespace oxcam
