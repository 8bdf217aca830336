#include <algorithm>
#include <stdexcept>
#include <string>

#include "fx3boot/fx3_boot_devices.h"

namespace camemu {
namespace {

constexpr uint8_t kRequestTypeMask = 0x60;
constexpr uint8_t kRequestTypeVendor = 0x40;
constexpr uint8_t kDirectionIn = 0x80;
constexpr size_t kMaxTransfer = 4096;

enum Request : uint8_t {
  kI2cEepromWrite = 0xBA,
  kI2cEepromRead = 0xBB,
  kSpiFlashWrite = 0xC2,
  kSpiFlashRead = 0xC3,
  kSpiFlashErasePoll = 0xC4,
};

constexpr size_t kEepromBlockSize = 0x10000;  // one I2C device select
constexpr size_t kSpiPageSize = 256;
constexpr size_t kSpiSectorSize = 0x10000;

// Largest memories the requests can address: eight I2C device selects, 256 SPI sectors.
constexpr size_t kMaxEepromSize = 8 * kEepromBlockSize;
constexpr size_t kMaxSpiFlashSize = 256 * kSpiSectorSize;

std::vector<uint8_t> Sized(std::vector<uint8_t> bytes, size_t size, size_t maxSize,
                           const char* what) {
  if (size > maxSize || bytes.size() > size) {
    throw std::invalid_argument(std::string(what) + " size out of range");
  }
  bytes.resize(size, 0xFF);
  return bytes;
}

// `memory[address, address + size)` when it lies inside the memory, else empty.
std::span<uint8_t> Range(std::vector<uint8_t>& memory, size_t address, size_t size) {
  if (address > memory.size() || size > memory.size() - address) return {};
  return std::span(memory).subspan(address, size);
}

}  // namespace

Fx3FlashProgrammer::Fx3FlashProgrammer(Config config)
    : eeprom_(Sized(std::move(config.eeprom), config.eepromSize, kMaxEepromSize, "EEPROM")),
      spiFlash_(Sized(std::move(config.spiFlash), config.spiFlashSize, kMaxSpiFlashSize,
                      "SPI flash")) {}

bool Fx3FlashProgrammer::Present() const {
  std::lock_guard lock(mutex_);
  return present_;
}

void Fx3FlashProgrammer::SetPresent(bool present) {
  std::lock_guard lock(mutex_);
  present_ = present;
}

std::vector<uint8_t> Fx3FlashProgrammer::Eeprom() const {
  std::lock_guard lock(mutex_);
  return eeprom_;
}

std::vector<uint8_t> Fx3FlashProgrammer::SpiFlash() const {
  std::lock_guard lock(mutex_);
  return spiFlash_;
}

Status Fx3FlashProgrammer::ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data,
                                           size_t& transferred) {
  transferred = 0;
  std::lock_guard lock(mutex_);
  if (!present_) return Status::Gone;
  if ((setup.bmRequestType & kRequestTypeMask) != kRequestTypeVendor ||
      data.size() > kMaxTransfer) {
    return Status::Stall;
  }
  const bool in = setup.bmRequestType & kDirectionIn;
  std::span<uint8_t> memory;
  switch (setup.bRequest) {
    case kI2cEepromWrite:
    case kI2cEepromRead:
      // A transfer stays inside one device: EEPROMs do not carry over to the next select.
      if (setup.wIndex + data.size() > kEepromBlockSize) return Status::Stall;
      memory = Range(eeprom_, setup.wValue * kEepromBlockSize + setup.wIndex, data.size());
      break;
    case kSpiFlashWrite:
    case kSpiFlashRead:
      memory = Range(spiFlash_, setup.wIndex * kSpiPageSize, data.size());
      break;
    case kSpiFlashErasePoll:
      if (setup.wValue == 0) {
        // Write-in-progress poll: every operation completes within its request here.
        if (!in || data.size() != 1) return Status::Stall;
        data[0] = 0;
        transferred = 1;
        return Status::Ok;
      }
      if (in || !data.empty()) return Status::Stall;
      memory = Range(spiFlash_, (setup.wIndex & 0xFF) * kSpiSectorSize, kSpiSectorSize);
      if (memory.empty()) return Status::Stall;
      std::fill(memory.begin(), memory.end(), 0xFF);
      return Status::Ok;
    default:
      return Status::Stall;
  }
  const bool readRequest = setup.bRequest == kI2cEepromRead || setup.bRequest == kSpiFlashRead;
  if (in != readRequest || memory.size() != data.size()) return Status::Stall;
  if (in) {
    std::copy(memory.begin(), memory.end(), data.begin());
  } else if (setup.bRequest == kSpiFlashWrite) {
    // NOR flash programming only clears bits; the host erases the sector first.
    for (size_t i = 0; i < data.size(); ++i) memory[i] &= data[i];
  } else {
    std::copy(data.begin(), data.end(), memory.begin());
  }
  transferred = data.size();
  return Status::Ok;
}

}  // namespace camemu
