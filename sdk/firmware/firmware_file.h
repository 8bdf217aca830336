// Reading an upgrade image from disk as a whole, once its size is known to fit the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/logger.h"

namespace orvix {

enum class FirmwareFileRead {
  kRead,
  kCannotOpen,  // missing, not a regular file (a directory, a device) or not readable to its end
  kTooLarge,    // more than the target can hold: refused before a byte of it is read
};

// The whole content of the regular file at `path` when it holds at most `maxBytes`; `size`
// receives the file's size whenever it is known.
FirmwareFileRead ReadFirmwareFile(const std::string& path, uintmax_t maxBytes, std::vector<uint8_t>& bytes,
                                  uintmax_t& size);

// The image of a sensor firmware upgrade, read whole when it fits `maxBytes`. A failure is logged
// at `site`: "Failed to open firmware file", or the file's size against `capacity`, what the
// target holds ("the 131072-byte EEPROM").
bool ReadSensorImage(const CallSite& site, const std::string& path, uintmax_t maxBytes, std::string_view capacity,
                     std::vector<uint8_t>& bytes);

}  // namespace orvix
