// The download protocols of the FX3 boot loader (RAM) and the flash programmer (I2C EEPROM, SPI
// flash). Each returns a download result code; the image has been checked whole, against its
// target, before.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/logger.h"
#include "firmware/fx3_boot_image.h"
#include "firmware/progress.h"
#include "platform/fx3_boot_bus.h"

namespace orvix::fx3 {

// The largest file any target takes: what the SPI programmer's 16-bit page index addresses, a
// whole number of pages. A file within it fits the SPI target.
inline constexpr size_t kMaxImageFile = size_t{0x10000} * 256;

// Whether the checked image fits `target` as a whole: RAM sections inside the FX3's RAM and apart,
// an EEPROM the control byte names and the image fits. Returns 0, or the download result code
// that refuses it after logging why at `site`. The SPI target and any other pass: the file's size has been
// checked against kMaxImageFile, and the caller refuses other targets in its own words.
int CheckImageForTarget(const CallSite& site, int target, std::span<const uint8_t> file, const Fx3BootImage& image);

int DownloadToRam(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                  const Progress& progress);
int DownloadToI2cEeprom(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                        const Progress& progress);
int DownloadToSpiFlash(Fx3BootDevice& device, std::span<const uint8_t> file, const Progress& progress);

}  // namespace orvix::fx3
