// The FX3's boot memories on the camera board: the I2C EEPROM and the SPI flash. They outlive
// program mode and power cycles; with a state file prefix they outlive the process too, so that
// an upgrade made by one process is what the next one boots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace camemu {

enum class Fx3Memory { I2cEeprom, SpiFlash };

class Fx3Storage {
 public:
  struct Config {
    size_t eepromSize = 128 * 1024;
    size_t spiFlashSize = 1024 * 1024;
    std::vector<uint8_t> eeprom;    // initial content; erased (0xFF) where shorter
    std::vector<uint8_t> spiFlash;  // initial content; erased (0xFF) where shorter
    // "<prefix>.i2c-eeprom.bin" and "<prefix>.spi-flash.bin" hold the memories when set. A file
    // of the memory's size replaces the initial content; any other is written anew.
    std::string statePrefix;
  };

  // Throws std::invalid_argument for sizes the flash programmer's requests cannot address
  // (EEPROM above 512 KiB, SPI flash above 16 MiB) or initial content larger than its memory,
  // std::runtime_error for a state file that cannot be written.
  explicit Fx3Storage(Config config);

  size_t Size(Fx3Memory memory) const;
  std::vector<uint8_t> Bytes(Fx3Memory memory) const;
  // False when [address, address + size) is not inside the memory; nothing changes then.
  bool Read(Fx3Memory memory, size_t address, std::span<uint8_t> out) const;
  bool Write(Fx3Memory memory, size_t address, std::span<const uint8_t> bytes);
  // NOR programming: cells only go from 1 to 0.
  bool Program(Fx3Memory memory, size_t address, std::span<const uint8_t> bytes);
  bool Erase(Fx3Memory memory, size_t address, size_t size);
  // True when the content came from state files rather than the configuration.
  bool Restored() const { return restored_; }

 private:
  struct Store {
    std::vector<uint8_t> bytes;
    std::string path;  // empty: not kept
  };
  Store& Of(Fx3Memory memory) { return memory == Fx3Memory::I2cEeprom ? eeprom_ : spiFlash_; }
  const Store& Of(Fx3Memory memory) const {
    return memory == Fx3Memory::I2cEeprom ? eeprom_ : spiFlash_;
  }
  std::span<uint8_t> Range(Fx3Memory memory, size_t address, size_t size);
  void Persist(const Store& store, size_t address, size_t size) const;

  mutable std::mutex mutex_;
  Store eeprom_;
  Store spiFlash_;
  bool restored_ = false;
};

}  // namespace camemu
