/*
 * Drives the camera's micro-controller through its boot-strap loader over I2C, using the register
 * port the object was built with. CheckProduct asks the running application for its chip and
 * customer IDs. CleanSensorFW gets the loader running through CheckDriver, unlocks it with the
 * configured password and mass-erases the flash. UpgradeSensorFW validates a BinInfo image,
 * programs its control and bootdata sections, checks each by CRC and restarts the application.
 * UpgradeSensorFW neither enters nor unlocks the loader, so it depends on CleanSensorFW having
 * done both. Every loader exchange is a Send, then a one-byte acknowledgement, then for commands
 * an answer read at the same register; CheckDriver records in entryMode_ how the loader was
 * reached, and UpgradeSensorFW reads it.
 */
#include "firmware/ox_paxs_firmware_upgrade.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "common/logger.h"
#include "common/sleep.h"
#include "firmware/bsl_packet.h"
#include "firmware/bsl_password.h"
#include "firmware/firmware_file.h"
#include "firmware/progress.h"
#include "firmware/sensor_identity.h"
#include "orvixsdk/orvixsdk.h"

namespace {

using orvix::Ok;
using std::chrono::milliseconds;

// Application registers of the micro-controller.
constexpr uint16_t kSidCheck = 0x3006;
constexpr uint16_t kChipId = 0x3008;
constexpr uint16_t kCustomerId = 0x300A;
constexpr uint16_t kStartSidCheck = 0x0001;
// The wait for the SID check is at most about 2.5 s: a 500 ms settle, then 20 polls, each followed
// by 100 ms while the check is unfinished.
constexpr int kSidPolls = 20;

constexpr uint16_t kBslProbe = orvix::bsl::kProbeRegister;
// While the loader runs, the probe register reads back this byte. BslActive and CheckDriver both
// treat it as the sign that the loader answers.
constexpr uint8_t kBslRunning = orvix::bsl::kHeaderNack;
constexpr uint8_t kBootApplication = 0;
constexpr uint8_t kBootLoader = 1;

constexpr uint8_t kAckOk = 0x00;
// A command's answer is 9 bytes, with the message type in byte 3 and the code in byte 4. A
// verification answer is 12 bytes and carries the device's CRC little-endian in bytes 4 to 7.
constexpr size_t kResponseSize = 9;
constexpr size_t kVerificationSize = 12;
constexpr uint8_t kMessageResponse = 0x3B;
constexpr uint8_t kMessageOk = 0x00;
constexpr uint8_t kVerificationResponse = 0x32;

// The image starts with 20 bytes of BinInfo: four version bytes, then four little-endian 32-bit
// words. The control section comes next, and the bootdata section follows it.
constexpr uint32_t kBinInfoSize = 20;
// Program reports control over 0..50 and bootdata over 50..99; UpgradeSensorFW reports 100 only
// after the application restarts.
constexpr int kControlSpan = 50;
constexpr int kBootdataSpan = 49;

constexpr milliseconds kSidSettle{500};
constexpr milliseconds kSidPollWait{100};
constexpr milliseconds kBootModeSettle{1000};
constexpr milliseconds kApplicationStart{300};

struct BinInfo {
  std::array<uint8_t, 4> version;
  uint32_t controlAddr;
  uint32_t controlLen;
  uint32_t bootdataAddr;
  uint32_t bootdataLen;
};

// The caller must already have checked that the file holds all 20 BinInfo bytes, since this reads
// offsets 0 to 19 without a check.
BinInfo ParseBinInfo(std::span<const uint8_t> file) {
  auto le32 = [&](size_t at) { return orvix::bsl::ReadLe32(file.subspan(at).first<4>()); };
  return {{file[0], file[1], file[2], file[3]}, le32(4), le32(8), le32(12), le32(16)};
}

// The sections must be in the file, hold something, lie inside the flash and not overlap, and the
// bootdata must start with the version-3 header the camera reads at 0x4000.
bool CheckSections(const CallSite& site, const BinInfo& info, std::span<const uint8_t> file) {
  // The sum is taken in 64 bits so that large lengths cannot wrap. For example, 20 + 0xFFFFFFF0 +
  // 0x20 would wrap to 0x24 in 32 bits and pass, but here it is 0x100000024 and fails.
  if (kBinInfoSize + uint64_t{info.controlLen} + info.bootdataLen > file.size()) {
    LogAt(spdlog::level::err, site,
          "[{}][{}] Firmware file of {} bytes is shorter than its sections (control 0x{:08x}, bootdata 0x{:08x} bytes)",
          file.size(), info.controlLen, info.bootdataLen);
    return false;
  }
  const struct {
    const char* name;
    uint32_t addr;
    uint32_t len;
  } sections[] = {{"control", info.controlAddr, info.controlLen}, {"bootdata", info.bootdataAddr, info.bootdataLen}};
  for (const auto& section : sections) {
    if (section.len == 0) {
      LogAt(spdlog::level::err, site, "[{}][{}] Firmware file has an empty {} section", section.name);
      return false;
    }
    // For example, a section at 0x3F000 of 0x2000 bytes ends at 0x41000, past the 0x40000 flash,
    // and is rejected.
    if (uint64_t{section.addr} + section.len > OxPAXSFirmwareUpgrade::kFlashSize) {
      LogAt(spdlog::level::err, site, "[{}][{}] The {} section (0x{:08x}, 0x{:08x} bytes) runs past the {}-byte flash",
            section.name, section.addr, section.len, OxPAXSFirmwareUpgrade::kFlashSize);
      return false;
    }
  }
  // This is a half-open interval test: the sections overlap only if each one starts before the
  // other ends. For example, control at 0 with 0x8000 bytes and bootdata at 0x8000 merely touch
  // and pass.
  if (info.controlAddr < uint64_t{info.bootdataAddr} + info.bootdataLen &&
      info.bootdataAddr < uint64_t{info.controlAddr} + info.controlLen) {
    LogAt(spdlog::level::err, site,
          "[{}][{}] The control section (0x{:08x}, 0x{:08x} bytes) and the bootdata section (0x{:08x}, 0x{:08x} bytes) "
          "overlap",
          info.controlAddr, info.controlLen, info.bootdataAddr, info.bootdataLen);
    return false;
  }
  // This offset is within the file because the length check above has passed.
  const auto bootdata = file.subspan(kBinInfoSize + info.controlLen);
  // The length test comes first, so bootdata[0] is read only when the section is long enough to
  // hold a header.
  if (info.bootdataLen < sizeof(OxHeaderV3) || bootdata[0] != 3) {
    LogAt(spdlog::level::err, site, "[{}][{}] The bootdata section does not start with a version-3 header");
    return false;
  }
  return true;
}

}  // namespace

int OxPAXSFirmwareUpgrade::CheckProduct(std::string& productName, std::string& colorType) {
  OX_INFO("Start check produce name and color type");
  const auto transaction = port_.BeginTransaction();
  if (!Ok(port_.WriteWord(kMcuAddress, 2, kSidCheck, kStartSidCheck))) {
    OX_ERROR("Start SID check Fail!");
    return -1;
  }
  orvix::Sleep(kSidSettle);
  std::array<uint8_t, 2> status{};
  bool done = false;
  for (int i = 0; i < kSidPolls && !done; ++i) {
    if (!Ok(port_.I2CRead(kMcuAddress, 2, kSidCheck, status))) {
      OX_ERROR("Read SID status Fail!");
      return -1;
    }
    OX_DEBUG("Check SID SID status: 0x{:02x}{:02x}", status[0], status[1]);
    // Both status bytes at zero means the check has finished. Any other value left after the last
    // poll is logged as the error code.
    done = status[0] == 0 && status[1] == 0;
    if (!done) orvix::Sleep(kSidPollWait);
  }
  if (!done) {
    OX_ERROR("Check SID status fail, error = 0x{:02x}{:02x}", status[0], status[1]);
    return -1;
  }
  uint16_t chipId = 0;
  uint16_t customerId = 0;
  if (!Ok(port_.ReadWord(kMcuAddress, 2, kChipId, chipId)) ||
      !Ok(port_.ReadWord(kMcuAddress, 2, kCustomerId, customerId))) {
    OX_ERROR("Read sensor ID Fail!");
    return -1;
  }
  OX_DEBUG("Sensor chip ID: 0x{:04x}", chipId);
  OX_DEBUG("Sensor customer ID: 0x{:04x}", customerId);
  if (!orvix::IdentifySensor("PAXS-", chipId, customerId, productName, colorType)) {
    OX_ERROR("Unknown sensor chip");
    return -1;
  }
  return 0;
}

bool OxPAXSFirmwareUpgrade::BslActive() {
  uint8_t probe = 0;
  return Ok(port_.ReadByte(kMcuAddress, 1, kBslProbe, probe)) && probe == kBslRunning;
}

// The method first tries the boot-mode selector alone. A failed probe read (logged as a warning)
// or a wrong probe value both fall through to the connection path below.
int OxPAXSFirmwareUpgrade::CheckDriver() {
  const auto transaction = port_.BeginTransaction();
  port_.SendCommand(orvix::selector::kMcuBootMode, kBootLoader);
  orvix::Sleep(kBootModeSettle);
  uint8_t probe = 0;
  if (!Ok(port_.ReadByte(kMcuAddress, 1, kBslProbe, probe))) {
    OX_WARN("{} start to change the BSL mode in second time", port_.DisplayName());
  } else if (probe == kBslRunning) {
    return 0;
  }
  // The application did not hand over: restart it into the loader and knock.
  entryMode_ = EntryMode::kConnection;
  port_.SendCommand(orvix::selector::kMcuBootMode, kBootApplication);
  orvix::Sleep(kBootModeSettle);
  port_.SendCommand(orvix::selector::kMcuBootMode, kBootLoader);
  orvix::Sleep(kBootModeSettle);
  const auto connection = orvix::bsl::Packet(orvix::bsl::kConnection);
  uint8_t ack = 0;
  // The steps short-circuit in order: send, read the acknowledgement, require 0x00, then confirm
  // with the probe register that the loader now answers.
  if (!Send(connection) || !Acknowledged(connection, ack) || ack != kAckOk || !BslActive()) {
    OX_ERROR("{} failed to change the BSL mode.", port_.DisplayName());
    return -1;
  }
  return 0;
}

// A packet goes as one I2C write: its first two bytes are the register address.
bool OxPAXSFirmwareUpgrade::Send(std::span<const uint8_t> packet) {
  // The register address is big-endian in the packet. For example, a packet starting 0x12, 0x34
  // writes its remaining bytes to register 0x1234. Every packet must therefore hold at least two
  // bytes.
  const auto reg = static_cast<uint16_t>(packet[0] << 8 | packet[1]);
  return Ok(port_.I2CWrite(kMcuAddress, 2, reg, packet.subspan(2)));
}

// Answers are read at the register address their packet was sent to.
bool OxPAXSFirmwareUpgrade::ReadAnswer(std::span<const uint8_t> packet, std::span<uint8_t> answer) {
  const auto reg = static_cast<uint16_t>(packet[0] << 8 | packet[1]);
  return Ok(port_.I2CRead(kMcuAddress, 2, reg, answer));
}

bool OxPAXSFirmwareUpgrade::Acknowledged(std::span<const uint8_t> packet, uint8_t& ack) {
  return ReadAnswer(packet, std::span(&ack, 1));
}

// Unlock, mass erase and program data: accepted, then answered with message "done".
bool OxPAXSFirmwareUpgrade::Command(std::span<const uint8_t> packet) {
  uint8_t ack = 0xFF;
  std::array<uint8_t, kResponseSize> response{};
  // Each step runs only if the one before it succeeded, so the answer is read only after an
  // acknowledgement of 0x00.
  const bool accepted = Send(packet) && Acknowledged(packet, ack) && ack == kAckOk && ReadAnswer(packet, response);
  // Only message code 0 is success: the loader answers a locked state or a bad address with
  // the same 0x3B response and another code.
  if (!accepted || response[3] != kMessageResponse || response[4] != kMessageOk) {
    OX_ERROR("{}", port_.DisplayName());
    return false;
  }
  return true;
}

int OxPAXSFirmwareUpgrade::CleanSensorFW() {
  const auto transaction = port_.BeginTransaction();
  if (CheckDriver() != 0) return -1;
  auto password = orvix::bsl::UnlockPassword();
  if (!password) {
    OX_ERROR("The BSL password setting is not 64 hexadecimal digits");
    return -1;
  }
  auto unlock = orvix::bsl::Packet(orvix::bsl::kUnlock, *password);
  const bool unlocked = Command(unlock);
  // The packet and the password are both wiped before the result is acted on, so neither stays in
  // memory on either path.
  std::fill(unlock.begin(), unlock.end(), 0);
  password->fill(0);
  if (!unlocked) return -1;
  return Command(orvix::bsl::Packet(orvix::bsl::kMassErase)) ? 0 : -1;
}

bool OxPAXSFirmwareUpgrade::Program(uint32_t address, std::span<const uint8_t> bytes, int progressStart,
                                    int progressSpan, const std::function<void(int)>& progress) {
  // For example, a 1000-byte section goes as seven 128-byte pieces and one of 104 bytes. Each
  // piece is written at the section's address plus its offset.
  for (size_t done = 0; done < bytes.size(); done += kPieceSize) {
    // Progress is reported before each piece. The product is taken in 64 bits so that span times
    // offset cannot overflow. For example, with span 50, 1000 bytes and an offset of 512, 50 * 512
    // / 1000 gives 25.
    orvix::Report(progress, progressStart + static_cast<int>(uint64_t(progressSpan) * done / bytes.size()));
    const auto piece = bytes.subspan(done, std::min(kPieceSize, bytes.size() - done));
    if (!Command(orvix::bsl::ProgramPacket(address + static_cast<uint32_t>(done), piece))) return false;
  }
  return true;
}

// The device's CRC of a memory range against the file's; `messages` reports a mismatch.
bool OxPAXSFirmwareUpgrade::Verify(uint32_t address, std::span<const uint8_t> bytes, bool messages) {
  // The answer is read at the verification packet's register, after the same acknowledgement
  // handshake that commands use.
  const uint32_t crc = orvix::bsl::Crc32(bytes);
  const auto packet = orvix::bsl::VerificationPacket(address, static_cast<uint32_t>(bytes.size()));
  uint8_t ack = 0;
  if (!Send(packet) || !Acknowledged(packet, ack)) {
    OX_ERROR("{}", port_.DisplayName());
    return false;
  }
  if (ack != kAckOk) {
    OX_ERROR("verificationResponse[0] is not 0x00, it is 0x{:02x}", ack);
    return false;
  }
  std::array<uint8_t, kVerificationSize> response{};
  if (!ReadAnswer(packet, response)) {
    OX_ERROR("{}", port_.DisplayName());
    return false;
  }
  if (response[3] != kVerificationResponse) {
    OX_ERROR("verificationResponse[4] is not 0x32, it is 0x{:02x}", response[3]);
    return false;
  }
  // The file's CRC is laid out little-endian to match the answer. For example, 0x11223344 becomes
  // 44 33 22 11.
  const std::array<uint8_t, 4> expected = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  if (!std::equal(expected.begin(), expected.end(), response.begin() + 4)) {
    if (messages) {
      OX_ERROR("verificationCRC: 0x{:02x},0x{:02x},0x{:02x},0x{:02x}", expected[0], expected[1], expected[2],
               expected[3]);
      OX_ERROR("verificationResponse: 0x{:02x},0x{:02x},0x{:02x},0x{:02x}", response[4], response[5], response[6],
               response[7]);
    }
    return false;
  }
  return true;
}

int OxPAXSFirmwareUpgrade::UpgradeSensorFW(const std::string& path, const std::function<void(int)>& progress) {
  std::vector<uint8_t> file;
  // The read is given the largest size an image can have, the 20-byte BinInfo plus the whole
  // 0x40000-byte flash.
  if (!orvix::ReadSensorImage(OX_SITE, path, kBinInfoSize + kFlashSize,
                              fmt::format("its BinInfo and the {}-byte flash", kFlashSize), file)) {
    return -1;
  }
  if (file.size() < kBinInfoSize) {
    OX_ERROR("Firmware file of {} bytes is shorter than its {}-byte BinInfo", file.size(), kBinInfoSize);
    return -1;
  }
  const BinInfo info = ParseBinInfo(file);
  if (!CheckSections(OX_SITE, info, file)) return -1;
  OX_INFO("Bin Version: {}.{}.{}.{}", info.version[0], info.version[1], info.version[2], info.version[3]);
  OX_INFO("Control Addr: 0x{:08x}, Len: 0x{:08x}", info.controlAddr, info.controlLen);
  OX_INFO("Bootdata Addr: 0x{:08x}, Len: 0x{:08x}", info.bootdataAddr, info.bootdataLen);
  // Both subspans are within the file because CheckSections accepted these lengths.
  const auto control = std::span<const uint8_t>(file).subspan(kBinInfoSize, info.controlLen);
  const auto bootdata = std::span<const uint8_t>(file).subspan(kBinInfoSize + info.controlLen, info.bootdataLen);

  const auto transaction = port_.BeginTransaction();
  // Programming starts without entering or unlocking the loader, so the loader must already be
  // running and unlocked.
  if (!Program(info.controlAddr, control, 0, kControlSpan, progress)) return -1;
  OX_INFO("start verification mcu control");
  // The first look may catch the flash still settling; only the second counts.
  Verify(info.controlAddr, control, false);
  if (!Verify(info.controlAddr, control, true)) return -1;
  OX_INFO("Verification mcu control done");

  if (!Program(info.bootdataAddr, bootdata, kControlSpan, kBootdataSpan, progress)) return -1;
  OX_INFO("start verification bootdata");
  // Bootdata is checked in 0x10000-byte windows. For example, 0x18000 bytes are checked as 0x10000
  // bytes at offset 0 and 0x8000 bytes at offset 0x10000.
  for (size_t at = 0; at < bootdata.size(); at += kVerifyWindow) {
    const auto window = bootdata.subspan(at, std::min<size_t>(kVerifyWindow, bootdata.size() - at));
    if (!Verify(info.bootdataAddr + static_cast<uint32_t>(at), window, true)) return -1;
  }
  OX_INFO("Verification bootdata done");

  // Only a loader reached through the connection command gets this start packet. It is sent
  // without reading an acknowledgement.
  if (entryMode_ == EntryMode::kConnection && !Send(orvix::bsl::Packet(orvix::bsl::kStartApplication))) {
    OX_ERROR("{}", port_.DisplayName());
    return -1;
  }
  // The selector is set back to application boot in both entry modes.
  if (!Ok(port_.SendCommand(orvix::selector::kMcuBootMode, kBootApplication))) {
    OX_ERROR("{} failed to start the application", port_.DisplayName());
    return -1;
  }
  orvix::Sleep(kApplicationStart);
  orvix::Report(progress, 100);
  return 0;
}
