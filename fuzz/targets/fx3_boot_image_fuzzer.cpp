// FX3 boot images as the firmware download checks them before anything reaches a device.
#include <cstdint>
#include <span>

#include "firmware/fx3_boot_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::fx3::Fx3BootImage image;
  if (orvix::fx3::ParseFx3BootImage({data, size}, image) != 0) return 0;
  orvix::fx3::Fx3EepromSize(image.control);
  // Every section the parser accepted lies inside the input.
  for (const auto& section : image.sections) {
    if (section.offset > size || section.size > size - section.offset) __builtin_trap();
  }
  return 0;
}
