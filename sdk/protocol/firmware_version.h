// Dotted four-part firmware versions ("24.07.03.01") of the bridge and the micro-controller.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvix {

// The four version bytes as decimal numbers of at least two digits joined by ".".
std::string FormatFirmwareVersion(const std::array<uint8_t, 4>& bytes);

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`, comparing the first four pieces
// as bytes. `a` with fewer than four pieces (an empty text: a failed read) is older.
int CompareFirmwareVersion(const std::string& a, const std::string& b);

}  // namespace orvix
