// The FX3 boot image: "CY", control byte, image type 0xB0, sections of (length in 32-bit words,
// load address, data), a zero-length section whose address is the entry point, and the 32-bit
// sum of all data words. Checked whole before anything goes to a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvix::fx3 {

struct Fx3ImageSection {
  uint32_t address = 0;
  size_t offset = 0;  // of its data in the file
  size_t size = 0;    // bytes
};

struct Fx3BootImage {
  uint8_t control = 0;
  uint32_t entry = 0;
  std::vector<Fx3ImageSection> sections;
};

// Returns 0 and fills `image`, or the download result code that refuses the file:
// INVALID_FWSIGNATURE without "CY", INVALID_FILE for a data image or another image type,
// INCORRECT_IMAGE_LENGTH when a section, the entry or the checksum runs past the end or bytes
// follow the checksum, CORRUPT_FIRMWARE_IMAGE_FILE for a wrong checksum.
int ParseFx3BootImage(std::span<const uint8_t> bytes, Fx3BootImage& image);

// Size of the I2C EEPROM the control byte names (bits 3..1), or 0 when it names none.
size_t Fx3EepromSize(uint8_t control);

}  // namespace orvix::fx3
