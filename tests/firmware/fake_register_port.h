// A register port over small device stand-ins, recording every transfer: the 128 KiB EEPROM at
// 0x54/0x55, an AP1302 register file at 0x3D with its ADV_SIPM sensor read, and a boot-strap
// loader at 0x48 that programs and checks a flash map. Any transfer can be made to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/register_port.h"

struct Transfer {
  enum Kind { kRead, kWrite, kCommand } kind;
  uint8_t device;  // the selector for a command
  uint8_t regWidth;
  uint16_t reg;
  std::vector<uint8_t> data;
};

// The loader's CRC written out here on its own, so that the SDK's is checked against it.
inline uint32_t ReferenceCrc(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

class FakeRegisterPort : public orvix::RegisterPort {
 public:
  FakeRegisterPort() : eeprom(128 * 1024, 0xFF) {}

  orvix::Transaction BeginTransaction() override { return orvix::Transaction(*mutex_); }
  orvix::Status AP1302Read(uint16_t, uint16_t&) override { return orvix::Status::kFailed; }
  orvix::Status AP1302Write(uint16_t, uint16_t) override { return orvix::Status::kFailed; }
  orvix::Status SetExtensionUnit(uint8_t selector, std::span<uint8_t> data) override {
    log.push_back({Transfer::kCommand, selector, 0, 0, {data.begin(), data.end()}});
    if (Failing()) return orvix::Status::kFailed;
    if (selector == orvix::selector::kMcuBootMode && data.size() == 1) {
      bslRunning = data[0] == 1 && !connectionNeeded;
      pending.clear();
    }
    return orvix::Status::kOk;
  }
  orvix::Status GetExtensionUnit(uint8_t, std::span<uint8_t>) override { return orvix::Status::kFailed; }
  orvix::Status BridgeFirmwareVersion(std::array<uint8_t, 4>& bytes) override {
    bytes = {24, 7, 3, 1};
    return orvix::Status::kOk;
  }
  orvix::HeaderLocation Header() const override { return {0x54, 0x0000}; }
  const std::string& DisplayName() const override { return name_; }

  orvix::Status I2CWrite(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<const uint8_t> data) override {
    log.push_back({Transfer::kWrite, device, regWidth, reg, {data.begin(), data.end()}});
    if (Failing()) return orvix::Status::kFailed;
    if (device == 0x54 || device == 0x55) {
      std::copy(data.begin(), data.end(), eeprom.begin() + (device - 0x54) * 0x10000 + reg);
    } else if (device == 0x3D) {
      isp[reg].assign(data.begin(), data.end());
      if (reg == 0xE000 && Word(reg) == 1) RunSipm();
    } else if (device == 0x48 && connectionNeeded && reg == 0x8001 && data.size() == 6 && data[1] == 0x12) {
      bslRunning = true;  // the connection command
      pending.assign(1, {0x00});
    } else if (device == 0x48 && bslRunning && reg >> 8 == 0x80) {
      std::vector<uint8_t> packet{static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
      packet.insert(packet.end(), data.begin(), data.end());
      packets.push_back(packet);
      Loader(packet);
    } else if (device == 0x48) {
      mcu[reg].assign(data.begin(), data.end());
    }
    return orvix::Status::kOk;
  }

  orvix::Status I2CRead(uint8_t device, uint8_t regWidth, uint16_t reg, std::span<uint8_t> data) override {
    log.push_back({Transfer::kRead, device, regWidth, reg, {}});
    if (Failing()) return orvix::Status::kFailed;
    if (device == 0x54 || device == 0x55) {
      std::copy_n(eeprom.begin() + (device - 0x54) * 0x10000 + reg, data.size(), data.begin());
    } else if (device == 0x48 && regWidth == 1 && reg == 0xBB) {
      if (!bslRunning) return orvix::Status::kFailed;  // the application has no 1-byte registers
      data[0] = 0x51;
    } else if (device == 0x3D || (device == 0x48 && !bslRunning)) {
      auto& scripted = device == 0x3D ? ispReads[reg] : mcuReads[reg];
      const auto& stored = device == 0x3D ? isp[reg] : mcu[reg];
      std::vector<uint8_t> value = stored;
      if (!scripted.empty()) {
        value = scripted.front();
        scripted.pop_front();
      }
      value.resize(data.size());
      std::copy(value.begin(), value.end(), data.begin());
    } else if (device == 0x48) {
      if (pending.empty()) return orvix::Status::kFailed;
      auto answer = pending.front();
      pending.pop_front();
      answer.resize(data.size(), 0xFF);
      std::copy(answer.begin(), answer.end(), data.begin());
    }
    return orvix::Status::kOk;
  }

  // The transfers of a kind to a device, in order.
  std::vector<Transfer> Of(Transfer::Kind kind, uint8_t device) const {
    std::vector<Transfer> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [&](const Transfer& t) { return t.kind == kind && t.device == device; });
    return out;
  }

  std::vector<Transfer> log;
  uint64_t failAt = 0;  // the nth transfer fails (1: the first); 0: none
  std::vector<uint8_t> eeprom;
  // AP1302: stored register bytes, reads scripted ahead of them, and the sensor behind it by
  // (sensor address, register).
  std::map<uint16_t, std::vector<uint8_t>> isp;
  std::map<uint16_t, std::deque<std::vector<uint8_t>>> ispReads;
  std::map<std::pair<uint8_t, uint16_t>, uint16_t> sensor;
  // Micro-controller application registers, and its loader.
  std::map<uint16_t, std::vector<uint8_t>> mcu;
  std::map<uint16_t, std::deque<std::vector<uint8_t>>> mcuReads;
  bool bslRunning = false;
  uint8_t messageCode = 0x00;  // what the loader answers unlock, erase and program with
  bool dropPrograms = false;   // program data is answered but does not reach the flash
  bool connectionNeeded = false;  // boot mode 1 alone does not start the loader
  std::map<uint32_t, uint8_t> flash;
  std::vector<std::vector<uint8_t>> packets;
  std::deque<std::vector<uint8_t>> pending;

 private:
  bool Failing() { return failAt != 0 && log.size() == failAt; }
  uint32_t Word(uint16_t reg) {
    uint32_t value = 0;
    for (uint8_t b : isp[reg]) value = value << 8 | b;
    return value;
  }
  // The ADV_SIPM engine: control 8 arms a read (control cleared), control 1 runs it.
  void RunSipm() {
    if (Word(0xE004) == 8) isp[0xE004] = {0, 0, 0, 0};
    if (Word(0xE004) == 1) {
      const uint16_t value = sensor[{static_cast<uint8_t>(Word(0xE008)), static_cast<uint16_t>(Word(0xE00C))}];
      isp[0xE010] = {0, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    }
    isp[0xE000] = {0, 0, 0, 0};
  }
  void Respond(std::vector<uint8_t> core) {
    const uint32_t crc = ReferenceCrc(core.data(), core.size());
    std::vector<uint8_t> answer{0x08, static_cast<uint8_t>(core.size()), 0};
    answer.insert(answer.end(), core.begin(), core.end());
    for (int i = 0; i < 4; ++i) answer.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    pending.push_back(answer);
  }
  void Loader(const std::vector<uint8_t>& packet) {
    pending.clear();
    pending.push_back({0x00});
    const uint8_t command = packet[3];
    auto le32 = [&](size_t at) {
      return uint32_t{packet[at]} | uint32_t{packet[at + 1]} << 8 | uint32_t{packet[at + 2]} << 16 |
             uint32_t{packet[at + 3]} << 24;
    };
    if (command == 0x20) {
      const size_t length = packet[1] | packet[2] << 8;
      for (size_t i = 0; i + 5 < length && !dropPrograms; ++i) flash[le32(4) + i] = packet[8 + i];
      Respond({0x3B, messageCode});
    } else if (command == 0x21 || command == 0x15) {
      Respond({0x3B, messageCode});
    } else if (command == 0x26) {
      std::vector<uint8_t> memory;
      for (uint32_t a = le32(4); a < le32(4) + le32(8); ++a) memory.push_back(flash.count(a) ? flash[a] : 0xFF);
      const uint32_t crc = ReferenceCrc(memory.data(), memory.size());
      Respond({0x32, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
               static_cast<uint8_t>(crc >> 24)});
    }
  }

  std::shared_ptr<std::recursive_mutex> mutex_ = std::make_shared<std::recursive_mutex>();
  std::string name_ = "Fake PAXS";
};
