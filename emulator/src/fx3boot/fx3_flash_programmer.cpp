#include <algorithm>
#include <utility>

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

}  // namespace

Fx3FlashProgrammer::Fx3FlashProgrammer(std::shared_ptr<Fx3Storage> storage)
    : storage_(std::move(storage)) {}

bool Fx3FlashProgrammer::Present() const {
  std::lock_guard lock(mutex_);
  return present_;
}

void Fx3FlashProgrammer::SetPresent(bool present) {
  std::lock_guard lock(mutex_);
  present_ = present;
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
  Fx3Memory memory = Fx3Memory::SpiFlash;
  size_t address = 0;
  switch (setup.bRequest) {
    case kI2cEepromWrite:
    case kI2cEepromRead:
      // A transfer stays inside one device: EEPROMs do not carry over to the next select.
      if (setup.wIndex + data.size() > kEepromBlockSize) return Status::Stall;
      memory = Fx3Memory::I2cEeprom;
      address = setup.wValue * kEepromBlockSize + setup.wIndex;
      break;
    case kSpiFlashWrite:
    case kSpiFlashRead:
      address = setup.wIndex * kSpiPageSize;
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
      return storage_->Erase(memory, (setup.wIndex & 0xFF) * kSpiSectorSize, kSpiSectorSize)
                 ? Status::Ok
                 : Status::Stall;
    default:
      return Status::Stall;
  }
  const bool readRequest = setup.bRequest == kI2cEepromRead || setup.bRequest == kSpiFlashRead;
  if (in != readRequest) return Status::Stall;
  bool done;
  if (in) {
    done = storage_->Read(memory, address, data);
  } else if (memory == Fx3Memory::SpiFlash) {
    // NOR flash programming only clears bits; the host erases the sector first.
    done = storage_->Program(memory, address, data);
  } else {
    done = storage_->Write(memory, address, data);
  }
  if (!done) return Status::Stall;
  transferred = data.size();
  return Status::Ok;
}

}  // namespace camemu
