// The vendor and product ID in a hardware-ID text of the form vid_XXXX&pid_YYYY.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::legacy {

// Throws std::out_of_range for a text too short to hold both IDs and std::invalid_argument for
// IDs that are not four hexadecimal digits.
void ParseHardwareId(const std::wstring& text, uint16_t& vendorId, uint16_t& productId);

}  // namespace orvix::legacy
