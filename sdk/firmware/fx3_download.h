// The download protocols of the FX3 boot loader (RAM) and the flash programmer (I2C EEPROM, SPI
// flash). Each returns a download result code; the image has been checked whole before.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "firmware/fx3_boot_image.h"
#include "firmware/progress.h"
#include "platform/fx3_boot_bus.h"

namespace orvix::fx3 {

int DownloadToRam(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                  const Progress& progress);
int DownloadToI2cEeprom(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                        const Progress& progress);
int DownloadToSpiFlash(Fx3BootDevice& device, std::span<const uint8_t> file, const Progress& progress);

}  // namespace orvix::fx3
