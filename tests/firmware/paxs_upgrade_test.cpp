// The MCU family's upgrader against a fake port: loader packets and CRC, progress, verification
// windows, entry modes, responses and messages, the unlock password setting and bad files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_register_port.h"
#include "firmware/bsl_packet.h"
#include "firmware/bsl_password.h"
#include "firmware/ox_paxs_firmware_upgrade.h"
#include "firmware_test_support.h"
#include "log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value least significant byte first: 0x8000 gives 00 80 00 00.
void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// BinInfo, then the two sections.
Bytes FirmwareImage(uint32_t controlAddr, const Bytes& control, uint32_t bootdataAddr, const Bytes& bootdata) {
  // The 20-byte header starts with four version bytes, logged as 24.7.1.2. Four little-endian
  // words follow: control address, control length, bootdata address and bootdata length. The
  // control data and then the bootdata come after the header.
  Bytes file = {24, 7, 1, 2};
  PutLe32(file, controlAddr);
  PutLe32(file, static_cast<uint32_t>(control.size()));
  PutLe32(file, bootdataAddr);
  PutLe32(file, static_cast<uint32_t>(bootdata.size()));
  file.insert(file.end(), control.begin(), control.end());
  file.insert(file.end(), bootdata.begin(), bootdata.end());
  return file;
}

TEST(BslPacketTest, KnownPackets) {
  // Each fixed packet is 0x80, a two-byte little-endian length of 1, the command byte, and a
  // four-byte CRC.
  EXPECT_EQ(orvix::bsl::Packet(orvix::bsl::kConnection), (Bytes{0x80, 0x01, 0x00, 0x12, 0x3A, 0x61, 0x44, 0xDE}));
  EXPECT_EQ(orvix::bsl::Packet(orvix::bsl::kMassErase), (Bytes{0x80, 0x01, 0x00, 0x15, 0x99, 0xF4, 0x20, 0x40}));
  EXPECT_EQ(orvix::bsl::Packet(orvix::bsl::kStartApplication),
            (Bytes{0x80, 0x01, 0x00, 0x40, 0xE2, 0x51, 0x21, 0x5B}));
  // The check value of CRC-32 without its final inversion.
  const std::string check = "123456789";
  EXPECT_EQ(orvix::bsl::Crc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), ~0xCBF43926u);
  // The length is 7: the command, the four-byte little-endian address and two data bytes. With the
  // 3-byte header and the 4-byte CRC, the packet is 14 bytes.
  const Bytes program = orvix::bsl::ProgramPacket(0x12345678, Bytes{0xAA, 0xBB});
  EXPECT_EQ(Bytes(program.begin(), program.begin() + 10), (Bytes{0x80, 0x07, 0x00, 0x20, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB}));
  EXPECT_EQ(program.size(), 3u + 7u + 4u);
  // The address and the length each follow as four little-endian bytes: 0x8000 gives 00 80 00 00,
  // and 0x10000 gives 00 00 01 00.
  const Bytes verify = orvix::bsl::VerificationPacket(0x8000, 0x10000);
  EXPECT_EQ(Bytes(verify.begin(), verify.begin() + 12),
            (Bytes{0x80, 0x09, 0x00, 0x26, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
}

// Binds an OxPAXSFirmwareUpgrade to the fake port. The password variable is cleared before and
// after each test so that a value set by one test, or by the outer environment, reaches no other
// test.
class PaxsUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("ORVIXSDK_BSL_PASSWORD"); }
  void TearDown() override { ::unsetenv("ORVIXSDK_BSL_PASSWORD"); }

  int Upgrade(const Bytes& file, std::vector<int>* progress = nullptr) {
    return upgrader_.UpgradeSensorFW(folder_.Write("paxs.bin", file), [progress](int p) {
      if (progress) progress->push_back(p);
    });
  }
  // Packets of one command, in order.
  std::vector<Bytes> Packets(uint8_t command) const {
    std::vector<Bytes> out;
    for (const Bytes& p : port_.packets) {
      if (p[3] == command) out.push_back(p);
    }
    return out;
  }

  FakeRegisterPort port_;
  OxPAXSFirmwareUpgrade upgrader_{port_};
  ImageFolder folder_;
  VirtualClock clock_;
  LogCapture log_;
};

TEST_F(PaxsUpgradeTest, ProgressAndPiecesOfBothSections) {
  port_.bslRunning = true;
  const Bytes control = Pattern(300);
  const Bytes bootdata = Pattern(0x18000, 3);
  std::vector<int> progress;
  ASSERT_EQ(Upgrade(FirmwareImage(0x8000, control, 0x20000, bootdata), &progress), 0);

  ASSERT_GE(progress.size(), 4u);
  // The control section maps to 0 to 50 by bytes written × 50 / 300, rounded down: 128 gives 21,
  // 256 gives 42 and 300 gives 50. The bootdata then adds 49 × written / size, and 100 comes at
  // the end.
  EXPECT_EQ((std::vector<int>(progress.begin(), progress.begin() + 4)), (std::vector<int>{0, 21, 42, 50}));
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress[progress.size() - 2], 50 + 49 * (0x18000 - 128) / 0x18000);

  const auto programs = Packets(0x20);
  // There are three control pieces (128 + 128 + 44) and 0x18000 / 128 = 768 bootdata pieces.
  ASSERT_EQ(programs.size(), 3u + 0x18000 / 128);
  // Each piece: 0x80, length (piece + 5), 0x00, 0x20, address LE, data, CRC of the core.
  EXPECT_EQ((Bytes(programs[2].begin(), programs[2].begin() + 8)), (Bytes{0x80, 49, 0x00, 0x20, 0x00, 0x81, 0x00, 0x00}));
  // The CRC covers everything from index 3 up to the trailing four bytes, i.e. the command,
  // address and data. It is checked against a reference implementation.
  for (const Bytes& p : programs) {
    const uint32_t crc = ReferenceCrc(p.data() + 3, p.size() - 7);
    EXPECT_EQ(orvix::bsl::ReadLe32(std::span(p).last<4>()), crc);
  }
  for (size_t i = 0; i < control.size(); ++i) ASSERT_EQ(port_.flash[0x8000 + i], control[i]) << i;
  for (size_t i = 0; i < bootdata.size(); ++i) ASSERT_EQ(port_.flash[0x20000 + i], bootdata[i]) << i;

  // The control section twice, the bootdata in two windows.
  const auto verifications = Packets(0x26);
  // In this case the 0x18000 bytes of bootdata are verified as a 0x10000 window at 0x20000
  // followed by the remaining 0x8000 at 0x30000.
  ASSERT_EQ(verifications.size(), 4u);
  EXPECT_EQ(verifications[0], orvix::bsl::VerificationPacket(0x8000, 300));
  EXPECT_EQ(verifications[1], verifications[0]);
  EXPECT_EQ(verifications[2], orvix::bsl::VerificationPacket(0x20000, 0x10000));
  EXPECT_EQ(verifications[3], orvix::bsl::VerificationPacket(0x30000, 0x8000));
  // The loader was running already: no start-application command, the boot mode restarts it.
  EXPECT_TRUE(Packets(0x40).empty());
  EXPECT_EQ(port_.log.back().kind, Transfer::kCommand);
  EXPECT_EQ(port_.log.back().data, Bytes{0});
  EXPECT_TRUE(log_.Contains("Bin Version: 24.7.1.2"));
  // Addresses and lengths are logged as eight hex digits: 300 appears as 0x0000012c.
  EXPECT_TRUE(log_.Contains("Control Addr: 0x00008000, Len: 0x0000012c"));
  EXPECT_TRUE(log_.Contains("Verification bootdata done"));
}

TEST_F(PaxsUpgradeTest, PacketsGoAsRegisterAddressAndData) {
  port_.bslRunning = true;
  ASSERT_EQ(Upgrade(FirmwareImage(0x8000, Bytes{1, 2, 3}, 0x9000, Pattern(125, 3))), 0);
  // The first two packet bytes, 0x80 and the length 8, become the two-byte register address
  // 0x8008. The rest of the packet, from the 0x00 length byte on, is written as data.
  const auto writes = port_.Of(Transfer::kWrite, 0x48);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0].regWidth, 2);
  EXPECT_EQ(writes[0].reg, 0x8008);
  EXPECT_EQ((Bytes(writes[0].data.begin(), writes[0].data.begin() + 9)),
            (Bytes{0x00, 0x20, 0x00, 0x80, 0x00, 0x00, 0x01, 0x02, 0x03}));
  // Acknowledgement then the 9-byte response, read at the packet's register address.
  const auto reads = port_.Of(Transfer::kRead, 0x48);
  EXPECT_EQ(reads[0].reg, 0x8008);
  EXPECT_EQ(reads[1].reg, 0x8008);
}

TEST_F(PaxsUpgradeTest, ErrorMessageCodeFailsTheStep) {
  port_.bslRunning = true;
  port_.messageCode = 0x05;  // invalid memory range, in a 0x3B response
  std::vector<int> progress;
  // Only the initial 0 is reported, and just one program packet is sent, so the first failing step
  // ends the upgrade.
  EXPECT_EQ(Upgrade(FirmwareImage(0x8000, Pattern(300), 0x9000, Pattern(125, 3)), &progress), -1);
  EXPECT_EQ(progress, std::vector<int>{0});
  EXPECT_EQ(Packets(0x20).size(), 1u);
  EXPECT_TRUE(log_.Contains("Fake PAXS"));
}

TEST_F(PaxsUpgradeTest, CrcMismatchIsReportedOnTheSecondLook) {
  port_.bslRunning = true;
  // The programmed data does not reach the fake flash, so verification sees a mismatch. The
  // control section is checked twice, as in the success test, before the upgrade fails, giving
  // exactly two verification packets.
  port_.dropPrograms = true;
  EXPECT_EQ(Upgrade(FirmwareImage(0x8000, Pattern(64), 0x9000, Pattern(125, 3))), -1);
  EXPECT_EQ(Packets(0x26).size(), 2u);
  EXPECT_TRUE(log_.Contains("start verification mcu control"));
  EXPECT_TRUE(log_.Contains("verificationCRC: 0x"));
  EXPECT_TRUE(log_.Contains("verificationResponse: 0xff,0xff,0xff,0xff") ||
              log_.Contains("verificationResponse: 0x"));
  EXPECT_FALSE(log_.Contains("Verification mcu control done"));
}

TEST_F(PaxsUpgradeTest, BadFilesAreRefusedBeforeAnyTransfer) {
  EXPECT_EQ(upgrader_.UpgradeSensorFW(folder_.Path() + "/missing.bin", {}), -1);
  EXPECT_EQ(upgrader_.UpgradeSensorFW(folder_.Path(), {}), -1);
  // The files refused are an empty one, one of 19 bytes (one short of the header), and one a byte
  // shorter than its declared sections.
  EXPECT_EQ(Upgrade({}), -1);
  EXPECT_EQ(Upgrade(Bytes(19, 0)), -1);
  auto file = FirmwareImage(0x8000, Pattern(100), 0x9000, Pattern(100));
  file.pop_back();
  EXPECT_EQ(Upgrade(file), -1);
  // Lengths whose sum wraps around 32 bits.
  file = FirmwareImage(0x8000, Pattern(16), 0x9000, {});
  // Bytes 16 to 19 hold the bootdata length. 0xFFFFFFFF plus the control length of 16 wraps to 15
  // in 32 bits.
  file[16] = file[17] = file[18] = file[19] = 0xFF;
  EXPECT_EQ(Upgrade(file), -1);
  // None of the bad files led to any transfer.
  EXPECT_TRUE(port_.log.empty());
}

TEST_F(PaxsUpgradeTest, ProductFromTheSensorIdCheck) {
  // The status register reads busy 19 times and then ready. The time is 500 ms before polling plus
  // 100 ms per busy read.
  for (int i = 0; i < 19; ++i) port_.mcuReads[0x3006].push_back({0x00, 0x01});
  port_.mcuReads[0x3006].push_back({0x00, 0x00});
  port_.mcu[0x3008] = {0x25, 0x57};
  port_.mcu[0x300A] = {0x00, 0x93};
  std::string name;
  std::string colour;
  EXPECT_EQ(upgrader_.CheckProduct(name, colour), 0);
  EXPECT_EQ(name, "PAXS-AR0821");
  EXPECT_EQ(colour, "C");
  // The check starts by writing 1 to the status register.
  EXPECT_EQ(port_.log[0].kind, Transfer::kWrite);
  EXPECT_EQ(port_.log[0].reg, 0x3006);
  EXPECT_EQ(port_.log[0].data, (Bytes{0x00, 0x01}));
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(500 + 19 * 100));

  // Twenty busy reads use up the polling, and the status is logged as four hex digits.
  for (int i = 0; i < 20; ++i) port_.mcuReads[0x3006].push_back({0x00, 0x01});
  EXPECT_EQ(upgrader_.CheckProduct(name, colour), -1);
  EXPECT_TRUE(log_.Contains("Check SID status fail, error = 0x0001"));

  // Here the status is ready at once, but the chip value is not in the upgrader's table.
  port_.mcu[0x3008] = {0x12, 0x34};
  port_.mcuReads[0x3006] = {{0x00, 0x00}};
  EXPECT_EQ(upgrader_.CheckProduct(name, colour), -1);
  EXPECT_TRUE(log_.Contains("Unknown sensor chip"));
}

TEST_F(PaxsUpgradeTest, CleanUnlocksWithTheFactoryPasswordAndErases) {
  // Only two packets are sent: unlock with the password, then mass erase. A command to device 12
  // carrying 1 comes first in the port log.
  EXPECT_EQ(upgrader_.CleanSensorFW(), 0);
  ASSERT_EQ(port_.packets.size(), 2u);
  EXPECT_EQ(port_.packets[0], orvix::bsl::Packet(orvix::bsl::kUnlock, orvix::bsl::FactoryPassword()));
  EXPECT_EQ(port_.packets[1], orvix::bsl::Packet(orvix::bsl::kMassErase));
  EXPECT_EQ(port_.log[0].kind, Transfer::kCommand);
  EXPECT_EQ(port_.log[0].device, 12);
  EXPECT_EQ(port_.log[0].data, Bytes{1});
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(1000));
}

TEST_F(PaxsUpgradeTest, PasswordSettingReplacesTheFactoryValueAndIsNeverLogged) {
  // Sixty-four hex digits in mixed case give 32 bytes. Here that is 00, 11 … FF twice, which is (i
  // % 16) × 0x11.
  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  ::setenv("ORVIXSDK_BSL_PASSWORD", hex.c_str(), 1);
  EXPECT_EQ(upgrader_.CleanSensorFW(), 0);
  Bytes password;
  for (int i = 0; i < 32; ++i) password.push_back(static_cast<uint8_t>((i % 16) * 0x11));
  EXPECT_EQ(port_.packets[0], orvix::bsl::Packet(orvix::bsl::kUnlock, password));
  EXPECT_FALSE(log_.Contains("00112233"));

  port_.packets.clear();
  ::setenv("ORVIXSDK_BSL_PASSWORD", "1234", 1);
  EXPECT_EQ(upgrader_.CleanSensorFW(), -1);
  EXPECT_TRUE(port_.packets.empty());
  EXPECT_TRUE(log_.Contains("The BSL password setting is not 64 hexadecimal digits"));
  EXPECT_FALSE(log_.Contains("1234"));
}

// Without the environment variable the configuration file's entry counts.
TEST_F(PaxsUpgradeTest, PasswordFromTheConfigurationFile) {
  // The previous config path is saved and restored right after the call, or unset if it was
  // absent, so later tests see the original environment.
  const char* previous = std::getenv("ORVIXSDK_CONFIG_PATH");
  const std::string restore = previous ? previous : "";
  // An [OCS] section whose bsl_password is 64 'c' digits, expected to become 32 bytes of 0xCC.
  const std::string text = "[OCS]\nproducts = PAXS\nbsl_password = " + std::string(64, 'c') + "\n";
  folder_.Write("OxConfig.conf", Bytes(text.begin(), text.end()));
  ::setenv("ORVIXSDK_CONFIG_PATH", folder_.Path().c_str(), 1);
  EXPECT_EQ(upgrader_.CleanSensorFW(), 0);
  ::setenv("ORVIXSDK_CONFIG_PATH", restore.c_str(), 1);
  if (!previous) ::unsetenv("ORVIXSDK_CONFIG_PATH");
  EXPECT_EQ(port_.packets[0], orvix::bsl::Packet(orvix::bsl::kUnlock, Bytes(32, 0xCC)));
}

TEST_F(PaxsUpgradeTest, WrongPasswordFailsTheClean) {
  // An error code in the unlock response stops the clean before the mass erase, so only one packet
  // is sent.
  port_.messageCode = 0x02;
  EXPECT_EQ(upgrader_.CleanSensorFW(), -1);
  EXPECT_EQ(port_.packets.size(), 1u);
}

// A loader entered through the connection command is left with a command of its own.
TEST_F(PaxsUpgradeTest, ConnectionEntryEndsWithStartApplication) {
  // The loader has to be entered through the connection command. That costs 3000 ms and logs the
  // second-attempt message, and the later upgrade must end by sending start-application.
  port_.connectionNeeded = true;
  EXPECT_EQ(upgrader_.CleanSensorFW(), 0);
  EXPECT_TRUE(log_.Contains("Fake PAXS start to change the BSL mode in second time"));
  EXPECT_EQ(port_.packets.front(), orvix::bsl::Packet(orvix::bsl::kUnlock, orvix::bsl::FactoryPassword()));
  EXPECT_EQ(clock_.Elapsed(), std::chrono::milliseconds(3000));
  ASSERT_EQ(Upgrade(FirmwareImage(0x8000, Pattern(10), 0x9000, Pattern(125, 3))), 0);
  ASSERT_EQ(Packets(0x40).size(), 1u);
  EXPECT_EQ(port_.packets.back(), orvix::bsl::Packet(orvix::bsl::kStartApplication));
}

TEST_F(PaxsUpgradeTest, LoaderThatNeverStartsFailsTheClean) {
  port_.connectionNeeded = true;
  port_.failAt = 6;  // the connection command's acknowledgement
  EXPECT_EQ(upgrader_.CleanSensorFW(), -1);
  EXPECT_TRUE(log_.Contains("Fake PAXS failed to change the BSL mode."));
  // The failure comes before the unlock, so no unlock or erase packet is recorded.
  EXPECT_TRUE(port_.packets.empty());
}

}  // namespace
