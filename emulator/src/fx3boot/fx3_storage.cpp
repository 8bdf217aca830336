#include "fx3boot/fx3_storage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace camemu {
namespace {

// Largest memories the flash programmer's requests can address: eight I2C device selects of
// 64 KiB, 256 SPI sectors of 64 KiB.
constexpr size_t kMaxEepromSize = 8 * 0x10000;
constexpr size_t kMaxSpiFlashSize = 256 * 0x10000;

std::vector<uint8_t> Sized(std::vector<uint8_t> bytes, size_t size, size_t maxSize,
                           const char* what) {
  if (size > maxSize || bytes.size() > size) {
    throw std::invalid_argument(std::string(what) + " size out of range");
  }
  bytes.resize(size, 0xFF);
  return bytes;
}

// The saved memory when the file holds exactly one memory's worth.
bool Restore(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) != bytes.size() || error) return false;
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)), {});
  if (saved.size() != bytes.size()) return false;
  bytes = std::move(saved);
  return true;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file.flush()) throw std::runtime_error(path + ": cannot write the emulator state");
}

}  // namespace

Fx3Storage::Fx3Storage(Config config) {
  eeprom_.bytes = Sized(std::move(config.eeprom), config.eepromSize, kMaxEepromSize, "EEPROM");
  spiFlash_.bytes =
      Sized(std::move(config.spiFlash), config.spiFlashSize, kMaxSpiFlashSize, "SPI flash");
  if (config.statePrefix.empty()) return;
  eeprom_.path = config.statePrefix + ".i2c-eeprom.bin";
  spiFlash_.path = config.statePrefix + ".spi-flash.bin";
  // Both memories or neither: a half-restored board would boot what nobody wrote.
  std::vector<uint8_t> eeprom = eeprom_.bytes, spiFlash = spiFlash_.bytes;
  restored_ = Restore(eeprom_.path, eeprom) && Restore(spiFlash_.path, spiFlash);
  if (restored_) {
    eeprom_.bytes = std::move(eeprom);
    spiFlash_.bytes = std::move(spiFlash);
    return;
  }
  Save(eeprom_.path, eeprom_.bytes);
  Save(spiFlash_.path, spiFlash_.bytes);
}

size_t Fx3Storage::Size(Fx3Memory memory) const {
  std::lock_guard lock(mutex_);
  return Of(memory).bytes.size();
}

std::vector<uint8_t> Fx3Storage::Bytes(Fx3Memory memory) const {
  std::lock_guard lock(mutex_);
  return Of(memory).bytes;
}

std::span<uint8_t> Fx3Storage::Range(Fx3Memory memory, size_t address, size_t size) {
  std::vector<uint8_t>& bytes = Of(memory).bytes;
  if (address > bytes.size() || size > bytes.size() - address) return {};
  return std::span(bytes).subspan(address, size);
}

bool Fx3Storage::Read(Fx3Memory memory, size_t address, std::span<uint8_t> out) const {
  std::lock_guard lock(mutex_);
  const auto range = const_cast<Fx3Storage*>(this)->Range(memory, address, out.size());
  if (range.size() != out.size()) return false;
  std::copy(range.begin(), range.end(), out.begin());
  return true;
}

bool Fx3Storage::Write(Fx3Memory memory, size_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const auto range = Range(memory, address, bytes.size());
  if (range.size() != bytes.size()) return false;
  std::copy(bytes.begin(), bytes.end(), range.begin());
  Persist(Of(memory), address, bytes.size());
  return true;
}

bool Fx3Storage::Program(Fx3Memory memory, size_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const auto range = Range(memory, address, bytes.size());
  if (range.size() != bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) range[i] &= bytes[i];
  Persist(Of(memory), address, bytes.size());
  return true;
}

bool Fx3Storage::Erase(Fx3Memory memory, size_t address, size_t size) {
  std::lock_guard lock(mutex_);
  const auto range = Range(memory, address, size);
  if (range.size() != size) return false;
  std::fill(range.begin(), range.end(), 0xFF);
  Persist(Of(memory), address, size);
  return true;
}

// Writes the changed bytes through to the state file, in place.
void Fx3Storage::Persist(const Store& store, size_t address, size_t size) const {
  if (store.path.empty() || size == 0) return;
  std::fstream file(store.path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(std::streamoff(address));
  file.write(reinterpret_cast<const char*>(store.bytes.data() + address), std::streamsize(size));
  file.flush();
}

}  // namespace camemu
