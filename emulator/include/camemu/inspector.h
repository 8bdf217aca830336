// The test-side view of one emulated camera: registers and memories of its models, transfer
// counts and fault switches. Nothing on the device face goes through it, and nothing it does
// counts as a transfer or triggers a device-side effect (a status read here is not a poll).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/faults.h"

namespace camemu {

class EmulatedCamera;
class PaxsMcu;

class Inspector {
 public:
  explicit Inspector(EmulatedCamera& camera) : camera_(camera) {}

  // The accessors of a model the camera does not have throw std::logic_error.
  uint16_t IspRegister(uint16_t reg) const;  // as the AP1302 would answer it now
  // Stores a value with no register behaviour; the live registers (frame counter, timestamp,
  // current gain and exposure) keep answering their live values.
  void SetIspRegister(uint16_t reg, uint16_t value);
  bool IspInReset() const;
  uint16_t SensorRegister(uint16_t reg) const;
  void SetSensorRegister(uint16_t reg, uint16_t value);
  std::vector<uint8_t> EepromBytes(uint32_t address, size_t size) const;  // clipped to 128 KiB
  void SetEepromBytes(uint32_t address, std::span<const uint8_t> bytes);  // clipped to 128 KiB
  PaxsMcu& Mcu();  // the micro-controller's own inspection API
  // The FX3's boot memory (the I2C EEPROM or SPI flash it is strapped to boot from), whole.
  std::vector<uint8_t> Fx3BootMemory() const;
  // The RAM of the FX3's USB boot loader while it runs: empty when it does not, or outside its RAM.
  std::vector<uint8_t> Fx3BootLoaderRam(uint32_t address, size_t size) const;

  uint64_t TransferCount(TransferKey key) const;
  // The named transfer does what the fault's effect says instead of its normal answer.
  void FailTransfer(TransferFault fault);
  // The camera is pulled off the bus as the named transfer arrives: that transfer and every later
  // one answer Gone until SetUnplugged(false).
  void UnplugAtTransfer(TransferFault fault);

  void SetUnplugged(bool unplugged);
  void SetInUse(bool inUse);
  void SetIspBusy(bool busy);
  void SetSidCheckBusy(bool busy);
  // Device times from now on (a time already running keeps its end).
  void SetTiming(const DeviceTiming& timing);
  // Takes effect at once: a running stream restarts in the new mode.
  void SetFreeRunning(bool freeRunning);

  // Power off and on: the camera comes back on the bus from program mode or the flash
  // programmer, not streaming, its ISP rebooted from its EEPROM.
  void PowerCycle();

 private:
  EmulatedCamera& camera_;
};

}  // namespace camemu
