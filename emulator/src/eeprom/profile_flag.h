// The on-camera profile flag as the PAXI bridge firmware stores it: byte 0 of the 84-byte
// profile record that follows the bootdata content (contentOffset + contentLen of the
// version-3 header). The record's checksum (bytes 78..79, sum of bytes 0..77) is kept valid.
#pragma once

#include <cstdint>

namespace camemu {

class BootdataEeprom;

// False when the EEPROM holds no version-3 header or the record would not fit.
bool WriteProfileFlag(BootdataEeprom& eeprom, uint8_t flag);

}  // namespace camemu
