#include <algorithm>
#include <utility>

#include "camemu/device_clock.h"
#include "fx3boot/fx3_boot_devices.h"

namespace camemu {
namespace {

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
constexpr size_t kEepromPageSize = 128;

// Pages of `size` bytes written from a page boundary on.
int64_t Pages(size_t size, size_t pageSize) { return static_cast<int64_t>((size + pageSize - 1) / pageSize); }

}  // namespace

Fx3FlashProgrammer::Fx3FlashProgrammer(std::shared_ptr<Fx3Storage> storage, Fx3MemoryTiming timing)
    : storage_(std::move(storage)), timing_(timing) {}

void Fx3FlashProgrammer::WaitSpiReady(std::chrono::microseconds busy) {
  device_clock::WaitUntil(std::max(device_clock::Now(), eraseEnd_) + busy);
}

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
  if ((setup.bmRequestType & kFx3RequestTypeMask) != kFx3RequestTypeVendor ||
      data.size() > kFx3MaxTransfer) {
    return Status::Stall;
  }
  const bool in = setup.bmRequestType & kFx3DirectionIn;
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
        // The flash's write-in-progress bit.
        if (!in || data.size() != 1) return Status::Stall;
        data[0] = device_clock::Now() < eraseEnd_ ? 1 : 0;
        transferred = 1;
        return Status::Ok;
      }
      if (in || !data.empty()) return Status::Stall;
      if (!storage_->Erase(memory, (setup.wIndex & 0xFF) * kSpiSectorSize, kSpiSectorSize)) {
        return Status::Stall;
      }
      WaitSpiReady();
      eraseEnd_ = device_clock::Now() + timing_.spiSectorErase;
      return Status::Ok;
    default:
      return Status::Stall;
  }
  const bool readRequest = setup.bRequest == kI2cEepromRead || setup.bRequest == kSpiFlashRead;
  if (in != readRequest) return Status::Stall;
  bool done;
  if (in) {
    done = storage_->Read(memory, address, data);
    if (done && memory == Fx3Memory::SpiFlash) WaitSpiReady();
  } else if (memory == Fx3Memory::SpiFlash) {
    // NOR flash programming only clears bits; the host erases the sector first.
    done = storage_->Program(memory, address, data);
    if (done) WaitSpiReady(Pages(data.size(), kSpiPageSize) * timing_.spiPageProgram);
  } else {
    done = storage_->Write(memory, address, data);
    if (done) device_clock::WaitUntil(device_clock::Now() + Pages(data.size(), kEepromPageSize) * timing_.eepromPageWrite);
  }
  if (!done) return Status::Stall;
  transferred = data.size();
  return Status::Ok;
}

}  // namespace camemu
