#include "eeprom/bootdata_eeprom.h"

#include <algorithm>
#include <stdexcept>

namespace camemu {

BootdataEeprom::BootdataEeprom(std::span<const uint8_t> image)
    : memory_(kSize, 0xFF), blocks_{BlockDevice(*this, 0), BlockDevice(*this, kBlockSize)} {
  if (image.size() > kSize) throw std::invalid_argument("EEPROM image larger than 128 KiB");
  std::copy(image.begin(), image.end(), memory_.begin());
}

std::vector<uint8_t> BootdataEeprom::Bytes(uint32_t address, size_t size) const {
  if (address >= kSize) return {};
  size_t n = std::min<size_t>(size, kSize - address);
  return {memory_.begin() + address, memory_.begin() + address + n};
}

void BootdataEeprom::SetBytes(uint32_t address, std::span<const uint8_t> bytes) {
  if (address >= kSize) return;
  size_t n = std::min<size_t>(bytes.size(), kSize - address);
  std::copy_n(bytes.begin(), n, memory_.begin() + address);
}

bool BootdataEeprom::BlockDevice::Write(uint32_t reg, int regWidth,
                                        std::span<const uint8_t> data) {
  if (regWidth != 2) return false;
  reg &= 0xFFFF;
  uint32_t page = reg & ~(kPageSize - 1);
  uint32_t offset = reg - page;
  for (uint8_t byte : data) {
    eeprom_.memory_[base_ + page + offset] = byte;
    offset = (offset + 1) % kPageSize;
  }
  // The cycle starts at the stop condition, once the bus master got through.
  eeprom_.writeDone_ = std::max(device_clock::Now(), eeprom_.writeDone_) + eeprom_.writeCycle_;
  return true;
}

bool BootdataEeprom::BlockDevice::Read(uint32_t reg, int regWidth, std::span<uint8_t> out) {
  if (regWidth != 2) return false;
  uint32_t offset = reg & 0xFFFF;
  for (uint8_t& byte : out) {
    byte = eeprom_.memory_[base_ + offset];
    offset = (offset + 1) % kBlockSize;
  }
  return true;
}

}  // namespace camemu
