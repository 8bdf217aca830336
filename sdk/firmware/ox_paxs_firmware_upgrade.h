// The MCU family's firmware: which sensor the camera carries, and the micro-controller's flash,
// erased and programmed through its boot-strap loader (BSL) over the bridge's I2C.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "protocol/register_port.h"

class OxPAXSFirmwareUpgrade {
 public:
  static constexpr uint8_t kMcuAddress = 0x48;
  static constexpr size_t kPieceSize = 128;
  static constexpr uint32_t kVerifyWindow = 0x10000;
  // The micro-controller's flash, from address 0: the loader programs nothing past it.
  static constexpr uint32_t kFlashSize = 0x40000;

  // `port` belongs to the camera that owns this object and outlives it.
  explicit OxPAXSFirmwareUpgrade(orvix::RegisterPort& port) : port_(port) {}

  int CheckProduct(std::string& productName, std::string& colorType);
  // Enters the loader, unlocks it and erases the flash.
  int CleanSensorFW();
  // Programs and verifies a firmware image (BinInfo, control, bootdata) and restarts the
  // application; `progress` (may be empty) gets 0..100.
  int UpgradeSensorFW(const std::string& path, const std::function<void(int)>& progress);
  // Makes sure the loader runs.
  int CheckDriver();

 private:
  // 1 while the loader was entered by boot mode alone, 2 once the connection command was needed;
  // only then does an upgrade restart the application with a command of its own.
  enum class EntryMode { kBootMode = 1, kConnection = 2 };

  bool BslActive();
  bool Send(std::span<const uint8_t> packet);
  bool ReadAnswer(std::span<const uint8_t> packet, std::span<uint8_t> answer);
  bool Acknowledged(std::span<const uint8_t> packet, uint8_t& ack);
  bool Command(std::span<const uint8_t> packet);
  bool Program(uint32_t address, std::span<const uint8_t> bytes, int progressStart, int progressSpan,
               const std::function<void(int)>& progress);
  bool Verify(uint32_t address, std::span<const uint8_t> bytes, bool messages);

  orvix::RegisterPort& port_;
  EntryMode entryMode_ = EntryMode::kBootMode;
};
