#include "protocol/ox_ap1302.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <initializer_list>

#include "protocol/bootdata_header.h"
#include "protocol/firmware_version.h"
#include "common/logger.h"
#include "common/narrow.h"
#include "common/sleep.h"

namespace {

using orvix::Ok;
using orvix::Status;
using std::chrono::milliseconds;

constexpr uint16_t kChipVersion = 0x0000;
constexpr uint16_t kSystemState = 0x601A;
constexpr uint16_t kAccessControl = 0x60A0;
constexpr uint16_t kAccessRegister = 0x60A2;
constexpr uint16_t kAccessResult = 0x60A4;
constexpr uint16_t kAccessTarget = 0x60A6;
constexpr uint16_t kAccessSetup0 = 0x60A8;
constexpr uint16_t kAccessSetup1 = 0x60AA;
constexpr uint16_t kAccessCommand = 0x60AC;

constexpr uint16_t kStandbyBit = 0x0200;
constexpr uint16_t kWakeUp = 0x0380;
constexpr uint16_t kStartRead = 0x6032;
constexpr uint16_t kStartWrite = 0x0301;
constexpr uint16_t kBusyBits = 0x0007;

constexpr int kReadPolls = 21;
constexpr int kWritePolls = 20;
constexpr int kIspIdAttempts = 50;
constexpr int kWakeChecks = 10;

constexpr uint16_t kSensorIds[] = {0x20, 0x6C, 0x6E};
constexpr uint16_t kSensorChipId = 0x3000;
constexpr uint16_t kOtpRecord = 0x304C;
constexpr uint16_t kOtpControl = 0x304A;
constexpr uint16_t kFuseBaseAr082x = 0x34C0;
constexpr uint16_t kFuseBase = 0x3800;
constexpr int kFuseWords = 8;
constexpr uint16_t kHeaderErased = 0xFFFF;

constexpr std::string_view kRead = "AP1302SensorRegisterRead";
constexpr std::string_view kWrite = "AP1302SensorRegisterWrite";
constexpr std::string_view kUniqueId = "GetSensorUniqueID";

bool UsesAr082xFuseBase(uint16_t chipId) { return chipId == 0x2557 || chipId == 0x0F56; }

}  // namespace

// Messages carry "{camera}: {operation} " in front.
#define AP_LOG(level, operation, format, ...) \
  ::orvix::logging::Log(level, "{}: {} " format, port_.DisplayName(), operation __VA_OPT__(, ) __VA_ARGS__)
#define AP_DEBUG(operation, format, ...) AP_LOG(spdlog::level::debug, operation, format __VA_OPT__(, ) __VA_ARGS__)
#define AP_INFO(operation, format, ...) AP_LOG(spdlog::level::info, operation, format __VA_OPT__(, ) __VA_ARGS__)
#define AP_WARN(operation, format, ...) AP_LOG(spdlog::level::warn, operation, format __VA_OPT__(, ) __VA_ARGS__)
#define AP_ERROR(operation, format, ...) AP_LOG(spdlog::level::err, operation, format __VA_OPT__(, ) __VA_ARGS__)

// Reads the command register up to `polls` times, without a pause, until the ISP is idle.
bool OxAP1302::PollIdle(std::string_view operation, std::string_view text, int polls) {
  for (int i = 0; i < polls; ++i) {
    uint16_t status = 0;
    const bool read = orvix::Ok(port_.AP1302Read(kAccessCommand, status));
    AP_DEBUG(operation, "{} Addr:0x{:x}, Data:0x{:x}", text, kAccessCommand, status);
    // A lost poll counts as busy and the next one asks again, but the lost transfer is reported.
    if (!read) AP_WARN(operation, "{} Read Fail! Addr:0x{:x}", text, kAccessCommand);
    if (read && (status & kBusyBits) == 0) return true;
  }
  return false;
}

// A lost word of the block would leave the engine running a half-loaded command, and a lost
// start would have the last access's result read back as this one's: either fails the access.
bool OxAP1302::LoadCommandBlock(std::string_view operation, std::initializer_list<RegisterWrite> block) {
  for (const auto& [reg, value] : block) {
    if (!orvix::Ok(port_.AP1302Write(reg, value))) {
      AP_ERROR(operation, "Load Command Fail! Addr:0x{:x}, Data:0x{:x}", reg, value);
      return false;
    }
  }
  return true;
}

bool OxAP1302::FitsSensorId(std::string_view operation, uint16_t sensorId) {
  if (orvix::FitsBits(sensorId, 8)) return true;
  AP_ERROR(operation, "Sensor ID 0x{:x} does not fit one byte", sensorId);
  return false;
}

bool OxAP1302::CheckIspId(std::string_view operation) {
  uint16_t id = 0;
  if (!orvix::Ok(port_.AP1302Read(kChipVersion, id))) {
    AP_ERROR(operation, "Check ISP ID Fail!");
    return false;
  }
  AP_DEBUG(operation, "ISP IS WORKING! ISP_ID:0x{:x}", id);
  return true;
}

Status OxAP1302::AP1302SensorRegisterRead(uint16_t sensorId, uint16_t sensorRegister, uint16_t& value) {
  const auto transaction = port_.BeginTransaction();
  AP_DEBUG(kRead, "Sen_SID:0x{:x}, Sen_AddrReg:0x{:x}", sensorId, sensorRegister);
  if (!FitsSensorId(kRead, sensorId) || !CheckIspId(kRead)) return Status::kFailed;
  if (!PollIdle(kRead, "I2C BUS 1 Check", kReadPolls)) {
    AP_ERROR(kRead, "I2C BUS 1 Check Fail!");
    return Status::kFailed;
  }
  if (!LoadCommandBlock(kRead, {{kAccessSetup0, 0x0000},
                                 {kAccessSetup1, 0x0002},
                                 {kAccessControl, static_cast<uint16_t>(sensorId | 0x0300)},
                                 {kAccessRegister, sensorRegister},
                                 {kAccessResult, 0x0000},
                                 {kAccessTarget, kAccessResult},
                                 {kAccessCommand, kStartRead}})) {
    return Status::kFailed;
  }
  if (!CheckIspId(kRead)) return Status::kFailed;
  if (!PollIdle(kRead, "Check Status", kReadPolls)) {
    AP_ERROR(kRead, "Check Status Fail!");
    return Status::kFailed;
  }
  // A lost result read would hand out whatever the caller's variable held as the sensor's value.
  uint16_t result = 0;
  if (!orvix::Ok(port_.AP1302Read(kAccessResult, result))) {
    AP_ERROR(kRead, "Read Result Fail! Addr:0x{:x}", kAccessResult);
    return Status::kFailed;
  }
  value = result;
  return Status::kOk;
}

Status OxAP1302::AP1302SensorRegisterWrite(uint16_t sensorId, uint16_t sensorRegister, uint16_t value) {
  if (!FitsSensorId(kWrite, sensorId)) return Status::kFailed;
  const auto transaction = port_.BeginTransaction();
  if (!PollIdle(kWrite, "I2C BUS 1 Check", kWritePolls)) {
    AP_ERROR(kWrite, "I2C BUS 1 Check Fail!");
    return Status::kFailed;
  }
  if (!LoadCommandBlock(kWrite, {{kAccessSetup0, 0x0000},
                                  {kAccessSetup1, 0x0002},
                                  {kAccessControl, 0x0000},
                                  {kAccessRegister, value},
                                  {kAccessResult, static_cast<uint16_t>(sensorId | 0xF300)},
                                  {kAccessTarget, sensorRegister},
                                  {kAccessCommand, kStartWrite}})) {
    return Status::kFailed;
  }
  if (!PollIdle(kWrite, "Check Status", kWritePolls)) {
    AP_ERROR(kWrite, "Check Status Fail!");
    return Status::kFailed;
  }
  AP_DEBUG(kWrite, "AdvWriteSensorRegister Success. Sensor Reg=0x{:x}, Data=0x{:x}", sensorRegister, value);
  return Status::kOk;
}

bool OxAP1302::UniqueIdFromHeader(std::string& uid) {
  uint8_t version = 0;
  if (!orvix::Ok(orvix::bootdata::ReadHeaderVersion(port_, version)) || version != 3) return false;
  AP_DEBUG(kUniqueId, "Check Header V3 SUCCESS!");
  auto header = std::make_unique<OxHeaderV3>();
  const bool read = orvix::Ok(orvix::bootdata::ReadHeaderV3(port_, *header));
  const uint16_t checksum = read ? header->fixChecksum : 0;
  if (!read || checksum == kHeaderErased) {
    AP_WARN(kUniqueId, "Check Header V3 Fix Checksum Fail: 0x{:x}", checksum);
    return false;
  }
  // A header written without the sensor's ID holds zeros there: no ID at all.
  const auto& fuse = header->sensorFuseId;
  if (std::all_of(std::begin(fuse), std::end(fuse), [](uint8_t byte) { return byte == 0; })) {
    AP_WARN(kUniqueId, "Header V3 Fuse ID is all zeros");
    return false;
  }
  std::string text;
  for (const uint8_t byte : fuse) text += fmt::format("{:02X}", byte);
  uid = text;
  AP_DEBUG(kUniqueId, "Get Header V3 Fuse ID: {}", uid);
  return true;
}

// Brings the ISP out of standby; a camera that stays in standby is still searched.
void OxAP1302::WakeUp() {
  uint16_t state = 0;
  if (!orvix::Ok(port_.AP1302Read(kSystemState, state)) || (state & kStandbyBit) == 0) return;
  port_.AP1302Write(kSystemState, kWakeUp);
  for (int i = 0; i < kWakeChecks; ++i) {
    if (i > 0) orvix::Sleep(milliseconds(5));
    if (orvix::Ok(port_.AP1302Read(kSystemState, state)) && (state & kStandbyBit) == 0) {
      AP_INFO(kUniqueId, "Wake Sensor Up Success!");
      return;
    }
  }
  AP_ERROR(kUniqueId, "Wake Sensor Up Fail!");
}

Status OxAP1302::GetSensorUniqueID(std::string& uid) {
  const auto transaction = port_.BeginTransaction();
  if (UniqueIdFromHeader(uid)) return Status::kOk;
  AP_DEBUG(kUniqueId, "Continue to read UID from sensor...");

  uint16_t ispId = 0;
  bool ispAnswered = false;
  for (int attempt = 0; attempt < kIspIdAttempts && !ispAnswered; ++attempt) {
    if (attempt > 0) orvix::Sleep(milliseconds(10));
    ispAnswered = orvix::Ok(port_.AP1302Read(kChipVersion, ispId));
  }
  if (!ispAnswered) {
    AP_ERROR(kUniqueId, "Check ISP ID Fail!");
    return Status::kFailed;
  }
  AP_DEBUG(kUniqueId, "Check ISP ID Success! ISP ID: 0x{:x}", ispId);

  std::array<uint8_t, 4> bridge{};
  const std::string firmware = orvix::Ok(port_.BridgeFirmwareVersion(bridge)) ? orvix::FormatFirmwareVersion(bridge) : "";
  AP_DEBUG(kUniqueId, "Get USB FW Ver: {}", firmware);

  WakeUp();
  orvix::Sleep(milliseconds(500));

  uint16_t sensorId = 0;
  uint16_t chipId = 0;
  for (const uint16_t id : kSensorIds) {
    uint16_t value = 0;
    if (Ok(AP1302SensorRegisterRead(id, kSensorChipId, value)) && value != 0) {
      sensorId = id;
      chipId = value;
      break;
    }
  }
  if (chipId == 0) {
    AP_ERROR(kUniqueId, "Check Sensor SID Fail!");
    return Status::kFailed;
  }

  const uint16_t base = UsesAr082xFuseBase(chipId) ? kFuseBaseAr082x : kFuseBase;
  AP1302SensorRegisterWrite(sensorId, kOtpRecord, 0x0100);
  AP1302SensorRegisterWrite(sensorId, kOtpControl, 0x0210);
  orvix::Sleep(milliseconds(500));

  // The ID's text starts with the highest fuse word.
  std::array<uint16_t, kFuseWords> words{};
  for (int j = 0; j < kFuseWords; ++j) {
    if (!Ok(AP1302SensorRegisterRead(sensorId, static_cast<uint16_t>(base + 2 * j), words[kFuseWords - 1 - j]))) {
      AP_ERROR(kUniqueId, "Read FuseID[{}] Fail", j);
      return Status::kFailed;
    }
  }
  // Fuses read as zeros were not read: every sensor carries an ID.
  if (std::all_of(words.begin(), words.end(), [](uint16_t word) { return word == 0; })) {
    AP_ERROR(kUniqueId, "Sensor Fuse ID reads all zeros");
    return Status::kFailed;
  }
  std::string text;
  for (const uint16_t word : words) text += fmt::format("{:04X}", word);
  uid = text;
  AP_DEBUG(kUniqueId, "GetUniqueSensorID Success! Sensor UID = {}", uid);
  return Status::kOk;
}
