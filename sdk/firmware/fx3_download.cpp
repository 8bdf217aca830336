#include "firmware/fx3_download.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/logger.h"
#include "common/sleep.h"
#include "firmware/fx3_result.h"

namespace orvix::fx3 {
namespace {

constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kRequestRam = 0xA0;
constexpr uint8_t kRequestI2cWrite = 0xBA;
constexpr uint8_t kRequestSpiWrite = 0xC2;
constexpr uint8_t kRequestSpiErase = 0xC4;
constexpr size_t kPiece = 2048;
constexpr size_t kEepromDeviceMax = 0x10000;  // what one device select addresses
constexpr size_t kEepromDevices = 8;          // A2..A0
constexpr size_t kSpiPage = 256;
constexpr size_t kSpiSector = 0x10000;
// The FX3's RAM the boot loader loads: instruction TCM and system memory.
struct RamRegion {
  uint32_t base;
  size_t size;
};
constexpr RamRegion kRam[] = {{0x00000000, 16 * 1024}, {0x40000000, 512 * 1024}};
// A sector erase takes up to a few seconds on common SPI parts.
constexpr int kErasePolls = 300;
constexpr std::chrono::milliseconds kErasePollInterval{10};

// (done / total) × scale, truncated, computed in single precision as the reports always were.
int Share(size_t done, size_t total, float scale) {
  return static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * scale);
}

bool Out(Fx3BootDevice& device, uint8_t request, uint16_t value, uint16_t index, std::span<const uint8_t> data) {
  // The transfer only reads an OUT buffer.
  return device.ControlTransfer(kVendorOut, request, value, index,
                                {const_cast<uint8_t*>(data.data()), data.size()});
}

bool InRam(const Fx3ImageSection& section) {
  for (const RamRegion& region : kRam) {
    if (section.address >= region.base &&
        uint64_t{section.address} + section.size <= uint64_t{region.base} + region.size) {
      return true;
    }
  }
  return false;
}

int CheckRamImage(const CallSite& site, const Fx3BootImage& image) {
  for (size_t i = 0; i < image.sections.size(); ++i) {
    const Fx3ImageSection& section = image.sections[i];
    if (!InRam(section)) {
      LogAt(spdlog::level::err, site, "[{}][{}] Section at 0x{:08x} of {} bytes is outside the FX3's RAM",
            section.address, section.size);
      return kIncorrectImageLength;
    }
    for (size_t j = 0; j < i; ++j) {
      const Fx3ImageSection& other = image.sections[j];
      if (section.address < uint64_t{other.address} + other.size &&
          other.address < uint64_t{section.address} + section.size) {
        LogAt(spdlog::level::err, site, "[{}][{}] Sections at 0x{:08x} and 0x{:08x} overlap", other.address,
              section.address);
        return kInvalidFile;
      }
    }
  }
  return kSuccess;
}

}  // namespace

int CheckImageForTarget(const CallSite& site, int target, std::span<const uint8_t> file, const Fx3BootImage& image) {
  switch (target) {
    case OX_FX3_TARGET_RAM:
      return CheckRamImage(site, image);
    case OX_FX3_TARGET_I2C: {
      const size_t eepromSize = Fx3EepromSize(image.control);
      if (eepromSize == 0) {
        LogAt(spdlog::level::err, site, "[{}][{}] The image's control byte 0x{:02x} names no I2C EEPROM size",
              image.control);
        return kI2cEepromUnknownSize;
      }
      const size_t capacity = std::min(eepromSize, kEepromDeviceMax) * kEepromDevices;
      if (file.size() > capacity) {
        LogAt(spdlog::level::err, site,
              "[{}][{}] Image of {} bytes is larger than the {} bytes of I2C EEPROM its control byte names",
              file.size(), capacity);
        return kIncorrectImageLength;
      }
      return kSuccess;
    }
    default:
      return kSuccess;
  }
}

int DownloadToRam(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                  const Progress& progress) {
  std::vector<uint8_t> back(kPiece);
  for (const Fx3ImageSection& section : image.sections) {
    for (size_t done = 0; done < section.size; done += kPiece) {
      const size_t size = std::min(kPiece, section.size - done);
      const uint32_t address = section.address + static_cast<uint32_t>(done);
      const auto piece = file.subspan(section.offset + done, size);
      const auto value = static_cast<uint16_t>(address), index = static_cast<uint16_t>(address >> 16);
      if (!Out(device, kRequestRam, value, index, piece)) return kFailed;
      const std::span<uint8_t> readBack(back.data(), size);
      if (!device.ControlTransfer(kVendorIn, kRequestRam, value, index, readBack) ||
          !std::equal(piece.begin(), piece.end(), readBack.begin())) {
        return kFailed;
      }
      Report(progress, Share(section.offset + done + size, file.size(), 99.0f));
    }
  }
  // The boot loader leaves the bus as it jumps, often before the status stage: not a failure.
  Out(device, kRequestRam, static_cast<uint16_t>(image.entry), static_cast<uint16_t>(image.entry >> 16), {});
  Report(progress, 100);
  return kSuccess;
}

int DownloadToI2cEeprom(Fx3BootDevice& device, std::span<const uint8_t> file, const Fx3BootImage& image,
                        const Progress& progress) {
  const size_t deviceSize = std::min(Fx3EepromSize(image.control), kEepromDeviceMax);
  for (size_t done = 0; done < file.size(); done += kPiece) {
    const size_t size = std::min(kPiece, file.size() - done);
    // Pieces never straddle devices: every EEPROM size is a multiple of the piece.
    const auto select = static_cast<uint16_t>(done / deviceSize), address = static_cast<uint16_t>(done % deviceSize);
    if (!Out(device, kRequestI2cWrite, select, address, file.subspan(done, size))) return kFailed;
    Report(progress, Share(done + size, file.size(), 99.0f));
  }
  Report(progress, 100);
  return kSuccess;
}

int DownloadToSpiFlash(Fx3BootDevice& device, std::span<const uint8_t> file, const Progress& progress) {
  std::vector<uint8_t> padded(file.begin(), file.end());
  padded.resize((file.size() + kSpiPage - 1) / kSpiPage * kSpiPage, 0xFF);
  const size_t sectors = (padded.size() + kSpiSector - 1) / kSpiSector;
  for (size_t sector = 0; sector < sectors; ++sector) {
    Report(progress, Share(sector, sectors, 30.0f));
    if (!Out(device, kRequestSpiErase, 1, static_cast<uint16_t>(sector), {})) return kSpiFlashEraseFailed;
    uint8_t busy = 1;
    for (int poll = 0; busy != 0; ++poll) {
      if (poll == kErasePolls || !device.ControlTransfer(kVendorIn, kRequestSpiErase, 0, 0, {&busy, 1})) {
        return kSpiFlashEraseFailed;
      }
      if (busy != 0) Sleep(kErasePollInterval);
    }
  }
  for (size_t done = 0; done < padded.size(); done += kPiece) {
    const size_t size = std::min(kPiece, padded.size() - done);
    const auto page = static_cast<uint16_t>(done / kSpiPage);
    if (!Out(device, kRequestSpiWrite, 0, page, std::span(padded).subspan(done, size))) return kFailed;
    Report(progress, 30 + Share(done + size, padded.size(), 69.0f));
  }
  Report(progress, 100);
  return kSuccess;
}

}  // namespace orvix::fx3
