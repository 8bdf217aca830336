// Reading an upgrade image from disk as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvix {

// The whole content of the regular file at `path`; false when it is missing, not a regular file
// (a directory, a device) or cannot be read to its end.
bool ReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace orvix
