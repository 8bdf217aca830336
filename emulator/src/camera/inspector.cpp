#include "camemu/inspector.h"

#include <stdexcept>

#include "ap1302/ap1302.h"
#include "camera/emulated_camera.h"
#include "eeprom/bootdata_eeprom.h"
#include "fx3boot/fx3_boot_devices.h"
#include "mcu/paxs_mcu.h"
#include "sensor/ar_sensor.h"
#include "world/usb_bus.h"

namespace camemu {

namespace {
template <typename Model>
Model& Require(const std::unique_ptr<Model>& model, const char* what) {
  if (!model) throw std::logic_error(std::string("this camera has no ") + what);
  return *model;
}
}  // namespace

uint16_t Inspector::IspRegister(uint16_t reg) const {
  std::lock_guard lock(camera_.mutex_);
  Ap1302& isp = Require(camera_.isp_, "AP1302");
  isp.Settle();  // time-driven state moves on without a host read; a look here changes nothing else
  return isp.Peek(reg);
}

void Inspector::SetIspRegister(uint16_t reg, uint16_t value) {
  std::lock_guard lock(camera_.mutex_);
  Require(camera_.isp_, "AP1302").Poke(reg, value);
}

bool Inspector::IspInReset() const {
  std::lock_guard lock(camera_.mutex_);
  return Require(camera_.isp_, "AP1302").InReset();
}

uint16_t Inspector::SensorRegister(uint16_t reg) const {
  std::lock_guard lock(camera_.mutex_);
  return Require(camera_.sensor_, "sensor").Read(reg);
}

void Inspector::SetSensorRegister(uint16_t reg, uint16_t value) {
  std::lock_guard lock(camera_.mutex_);
  Require(camera_.sensor_, "sensor").Poke(reg, value);
}

std::vector<uint8_t> Inspector::EepromBytes(uint32_t address, size_t size) const {
  std::lock_guard lock(camera_.mutex_);
  return Require(camera_.eeprom_, "bootdata EEPROM").Bytes(address, size);
}

void Inspector::SetEepromBytes(uint32_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(camera_.mutex_);
  Require(camera_.eeprom_, "bootdata EEPROM").SetBytes(address, bytes);
}

std::vector<uint8_t> Inspector::Fx3BootMemory() const {
  std::lock_guard lock(camera_.mutex_);
  if (!camera_.fx3Storage_) throw std::logic_error("this camera has no FX3 boot memory");
  return camera_.fx3Storage_->Bytes(camera_.Fx3BootSource());
}

std::vector<uint8_t> Inspector::Fx3BootLoaderRam(uint32_t address, size_t size) const {
  std::lock_guard lock(camera_.mutex_);
  return camera_.bootLoader_ ? camera_.bootLoader_->ReadRam(address, size) : std::vector<uint8_t>{};
}

PaxsMcu& Inspector::Mcu() {
  std::lock_guard lock(camera_.mutex_);
  return Require(camera_.mcu_, "micro-controller");
}

uint64_t Inspector::TransferCount(TransferKey key) const {
  std::lock_guard lock(camera_.mutex_);
  return camera_.transfers_.Count(key);
}

void Inspector::FailTransfer(TransferFault fault) {
  std::lock_guard lock(camera_.mutex_);
  camera_.transfers_.Arm(fault);
}

void Inspector::UnplugAtTransfer(TransferFault fault) {
  std::lock_guard lock(camera_.mutex_);
  fault.effect = TransferEffect::Unplug;
  camera_.transfers_.Arm(fault);
}

void Inspector::SetUnplugged(bool unplugged) {
  std::lock_guard lock(camera_.mutex_);
  if (unplugged) camera_.LeaveBus();
  else if (camera_.unplugged_) camera_.usbBus_->CameraMoved();
  camera_.unplugged_ = unplugged;
}

void Inspector::SetInUse(bool inUse) {
  std::lock_guard lock(camera_.mutex_);
  camera_.inUse_ = inUse;
}

void Inspector::SetIspBusy(bool busy) {
  std::lock_guard lock(camera_.mutex_);
  Require(camera_.isp_, "AP1302").SetBusyForever(busy);
}

void Inspector::SetSidCheckBusy(bool busy) {
  std::lock_guard lock(camera_.mutex_);
  Require(camera_.mcu_, "micro-controller").SetSidCheckBusyReads(busy ? PaxsMcu::kForever : 0);
}

void Inspector::SetTiming(const DeviceTiming& timing) {
  std::lock_guard lock(camera_.mutex_);
  camera_.timing_ = timing;
  camera_.ApplyTimingLocked();
}

void Inspector::SetFreeRunning(bool freeRunning) {
  std::lock_guard lock(camera_.mutex_);
  camera_.freeRunning_ = freeRunning;
  if (!camera_.stream_.Active()) return;
  try {
    camera_.StartLocked(camera_.mediaTypeIndex_);
  } catch (const std::exception&) {
    camera_.StopLocked();
  }
}

void Inspector::PowerCycle() {
  std::lock_guard lock(camera_.mutex_);
  camera_.LeaveBus();
  camera_.departure_ = EmulatedCamera::Departure::None;  // the restart it was about to do is moot
  camera_.arrival_ = EmulatedCamera::Arrival::None;
  camera_.arrivingProgram_.reset();
  camera_.programMode_ = false;
  if (camera_.fx3Storage_) camera_.BootFx3Locked();
  if (camera_.isp_) camera_.isp_->Boot(camera_.BootdataPresent(), true);
  if (camera_.mcu_) camera_.mcu_->SetBootMode(0);
}

}  // namespace camemu
