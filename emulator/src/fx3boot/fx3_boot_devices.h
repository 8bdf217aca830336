// The two bare USB faces of the FX3 bridge during a firmware download: the ROM boot loader
// (program mode) and the flash programmer firmware that writes the boot EEPROM or SPI flash.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/usb_boot_device.h"
#include "fx3boot/fx3_storage.h"

namespace camemu {

inline constexpr uint16_t kFx3BootLoaderProductId = 0x00F3;
inline constexpr uint16_t kFx3BootLoaderAltProductId = 0x0053;
inline constexpr uint16_t kFx3FlashProgrammerProductId = 0x4720;

// Both faces take vendor requests on endpoint 0, each at most 4 KB of data.
inline constexpr uint8_t kFx3RequestTypeMask = 0x60;
inline constexpr uint8_t kFx3RequestTypeVendor = 0x40;
inline constexpr uint8_t kFx3DirectionIn = 0x80;
inline constexpr size_t kFx3MaxTransfer = 4096;

// One loaded section of an FX3 program.
struct Fx3Section {
  uint32_t address = 0;
  std::vector<uint8_t> data;
};

// What runs after a jump, or what the ROM finds in a boot image.
struct Fx3Program {
  uint32_t entry = 0;
  std::vector<Fx3Section> sections;
};

// The 32-bit sum of a program's data words, as the boot image's checksum covers them.
uint32_t Fx3Checksum(const Fx3Program& program);

// What a program does once the FX3 runs it.
struct Fx3ProgramIdentity {
  enum class Kind { FlashProgrammer, CameraFirmware, Unknown } kind = Kind::Unknown;
  std::array<uint8_t, 4> version{};  // camera firmware: the version its bridge reports
};
// Recognises the flash programmer by its entry and checksum among `flashProgrammers`, and a
// camera firmware by its identity record (see camemu/fx3_firmware.h).
Fx3ProgramIdentity IdentifyFx3Program(const Fx3Program& program,
                                      std::span<const Fx3ProgramId> flashProgrammers);

// The FX3 boot image: "CY", control byte, type byte, sections of (length in 32-bit words,
// load address, data), a zero-length section carrying the entry address, and a 32-bit sum of
// all data words. Returns nothing for a malformed image; `error` then says why.
struct Fx3BootImage {
  uint8_t control = 0;
  uint8_t type = 0;
  uint32_t checksum = 0;
  Fx3Program program;
  static std::optional<Fx3BootImage> Parse(std::span<const uint8_t> bytes, std::string* error);
};

// The ROM boot loader: vendor request 0xA0 writes (OUT) or reads (IN) its RAM at the address
// wIndex:wValue, and reads its own ROM at 0xFFFF0000 (the version word at 0xFFFF0020, little-
// endian); a zero-length OUT to an address jumps there. On a jump the boot loader leaves the bus
// and `onJump` receives the program that was loaded.
class Fx3BootLoader : public UsbBootDevice {
 public:
  using JumpHandler = std::function<void(const Fx3Program&)>;

  Fx3BootLoader(uint16_t productId, JumpHandler onJump);

  uint16_t VendorId() const override { return kCypressVendorId; }
  uint16_t ProductId() const override { return productId_; }
  std::string ProductName() const override { return "Cypress FX3 USB BootLoader Device"; }
  bool Present() const override;
  Status ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data,
                         size_t& transferred) override;

  // Back on the bus with cleared RAM, as after the next entry into program mode.
  void Reset();
  // Off the bus without a jump (power cycle): every later transfer finds it gone.
  void PowerOff();
  std::vector<uint8_t> ReadRam(uint32_t address, size_t size) const;  // empty when unmapped

 private:
  struct RamRegion {
    uint32_t base;
    std::vector<uint8_t> bytes;
  };
  // The RAM bytes [address, address + size), or an empty span when they are not all mapped.
  std::span<const uint8_t> Map(uint32_t address, size_t size) const;
  std::span<uint8_t> Map(uint32_t address, size_t size);
  std::span<const uint8_t> MapRom(uint32_t address, size_t size) const;
  void AddWritten(uint32_t address, size_t size);
  Fx3Program LoadedProgram(uint32_t entry) const;

  mutable std::mutex mutex_;
  uint16_t productId_;
  JumpHandler onJump_;
  bool present_ = true;
  std::vector<RamRegion> ram_;
  std::vector<uint8_t> rom_;
  std::vector<std::pair<uint32_t, uint32_t>> written_;  // downloaded [begin, end), merged
};

// How long the boot memories take, in device time; none unless the camera gives its times.
struct Fx3MemoryTiming {
  std::chrono::microseconds eepromPageWrite{};  // the EEPROM's write cycle per 128-byte page
  std::chrono::microseconds spiSectorErase{};
  std::chrono::microseconds spiPageProgram{};   // one 256-byte page
};

// Flash programmer firmware, writing the camera's boot memories: 0xBA/0xBB I2C EEPROM
// write/read (wValue selects the 64 KiB device block, wIndex the address inside it), 0xC2/0xC3
// SPI flash write/read (wIndex = 256-byte page), 0xC4 SPI sector erase (wValue non-zero,
// wIndex = 64 KiB sector) or write-in-progress poll (wValue 0, one byte IN: 1 while busy).
// Requests carry at most 4 KiB.
// A write is answered once its pages are written. An erase is answered at once and runs on;
// the host polls for its end, and a request that needs the flash meanwhile waits for it, as the
// firmware waits for the flash to be ready before every command.
class Fx3FlashProgrammer : public UsbBootDevice {
 public:
  explicit Fx3FlashProgrammer(std::shared_ptr<Fx3Storage> storage, Fx3MemoryTiming timing = {});

  uint16_t VendorId() const override { return kCypressVendorId; }
  uint16_t ProductId() const override { return kFx3FlashProgrammerProductId; }
  std::string ProductName() const override { return "Cypress FX3 Flash Programmer"; }
  bool Present() const override;
  Status ControlTransfer(const ControlSetup& setup, std::span<uint8_t> data,
                         size_t& transferred) override;

  void SetPresent(bool present);

 private:
  // Waits (in device time) until the flash is ready and then for `busy` more.
  void WaitSpiReady(std::chrono::microseconds busy = {});

  mutable std::mutex mutex_;
  bool present_ = true;
  std::shared_ptr<Fx3Storage> storage_;
  const Fx3MemoryTiming timing_;
  std::chrono::steady_clock::time_point eraseEnd_{};  // the SPI flash is busy until then
};

}  // namespace camemu
