/*
 * Names a sensor from the IDs its controller reports: the chip ID picks the model from the
 * chip-name table and is required, while the customer ID picks the colour type from a table local
 * to this file.
 */
#include "firmware/sensor_identity.h"

#include "protocol/ap1302_maps.h"

const std::unordered_map<uint16_t, std::string>& SensorColorTypeMap() {
  static const std::unordered_map<uint16_t, std::string> map = {
      {0x0091, "C"}, {0x0092, "C"}, {0x0093, "C"}, {0x0492, "C"}, {0x00A1, "M"}, {0x00A2, "M"}, {0x04A2, "M"},
  };
  return map;
}

namespace orvix {

bool IdentifySensor(std::string_view familyPrefix, uint16_t chipId, uint16_t customerId, std::string& productName,
                    std::string& colorType) {
  const auto chip = SensorChipNameMap().find(chipId);
  if (chip == SensorChipNameMap().end()) return false;
  const auto colour = SensorColorTypeMap().find(customerId);
  productName = std::string(familyPrefix) + chip->second;
  // A customer ID missing from the table gives "C". The product name has already been written at
  // this point, so both outputs are set together only once the chip is known.
  colorType = colour == SensorColorTypeMap().end() ? "C" : colour->second;
  return true;
}

}  // namespace orvix
