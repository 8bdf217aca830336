// Which sensor a camera carries, from the IDs its controller reports: the product name of the
// family ("PAXI-AR0234") and the colour type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Sensor customer ID -> colour type ("C" colour, "M" monochrome).
const std::unordered_map<uint16_t, std::string>& SensorColorTypeMap();

namespace orvix {

// Fills the names for a known chip ID and returns true; an unknown customer ID counts as colour.
// Leaves both untouched for an unknown chip.
bool IdentifySensor(std::string_view familyPrefix, uint16_t chipId, uint16_t customerId, std::string& productName,
                    std::string& colorType);

}  // namespace orvix
