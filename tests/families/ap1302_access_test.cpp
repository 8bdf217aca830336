// Sensor access through the AP1302 and the sensor's unique ID.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>

#include "family_fixture.h"

namespace {

using Ap1302Access = FamilyTest;
using std::chrono::milliseconds;

constexpr uint16_t kStatusRegister = 0x60AC;
constexpr uint16_t kSystemState = 0x601A;

std::string Hex(const std::array<uint8_t, 16>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += fmt::format("{:02X}", b);
  return text;
}

// A PAXI camera whose header holds no valid fuse ID, so that the ID comes from the sensor.
camemu::DeviceConfig PaxiWithSensor(const char* chip, uint8_t id) {
  auto config = camemu::PresetConfig("paxi");
  config.sensor.chip = chip;
  config.sensor.id = id;
  config.sensor.fuseId = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  return config;
}

void EraseFixChecksum(camemu::Inspector& device) {
  const std::array<uint8_t, 2> erased = {0xFF, 0xFF};
  device.SetEepromBytes(101, erased);
}

TEST_F(Ap1302Access, UniqueIdFromAValidHeaderTouchesNoSensor) {
  auto paxi = Camera(kPaxi);
  std::array<uint8_t, 16> fuse{};
  for (size_t i = 0; i < fuse.size(); ++i) fuse[i] = static_cast<uint8_t>(i * 0x11);
  Device(kPaxi).SetEepromBytes(5, fuse);
  const std::array<uint8_t, 2> checksum = {0x34, 0x12};
  Device(kPaxi).SetEepromBytes(101, checksum);
  const uint64_t windowBefore = ExtensionTransfers(kPaxi, 5);

  std::string uid;
  ASSERT_EQ(OxGetSensorUniqueID(paxi, uid), 0);
  EXPECT_EQ(uid, "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(ExtensionTransfers(kPaxi, 5), windowBefore);
  EXPECT_EQ(clock_.Elapsed(), milliseconds(0));

  std::string paxsUid;
  ASSERT_EQ(OxGetSensorUniqueID(Camera(kPaxs), paxsUid), 0);
  EXPECT_EQ(paxsUid, Hex(camemu::PresetConfig("paxs").sensor.fuseId));
}

TEST_F(Ap1302Access, UniqueIdFromTheSensorAtEachAddress) {
  struct Case {
    const char* chip;
    uint8_t id;
  };
  for (const Case c : {Case{"AR0822", 0x20}, Case{"AR0822", 0x6C}, Case{"AR0234", 0x6E}, Case{"AR0821", 0x6E}}) {
    SCOPED_TRACE(testing::Message() << c.chip << " at 0x" << std::hex << int(c.id));
    const auto config = PaxiWithSensor(c.chip, c.id);
    UseDevices({config});
    auto camera = Camera(0);
    EraseFixChecksum(Device(0));
    Device(0).SetIspRegister(kSystemState, 0x0200);  // in standby, as a stopped stream leaves it
    const auto before = clock_.Elapsed();

    std::string uid;
    ASSERT_EQ(OxGetSensorUniqueID(camera, uid), 0);
    EXPECT_EQ(uid, Hex(config.sensor.fuseId));
    EXPECT_TRUE(log_.Contains("Check Header V3 Fix Checksum Fail: 0xffff"));
    EXPECT_EQ(Device(0).IspRegister(kSystemState) & 0x0200, 0) << "woken for the search";
    EXPECT_GE(clock_.Elapsed() - before, milliseconds(1000));  // two 500 ms waits
  }
}

TEST_F(Ap1302Access, UniqueIdFailsWithoutASensorAndKeepsTheText) {
  UseDevices({PaxiWithSensor("AR0822", 0x30)});
  auto camera = Camera(0);
  EraseFixChecksum(Device(0));
  std::string uid = "kept";
  EXPECT_EQ(OxGetSensorUniqueID(camera, uid), -1);
  EXPECT_EQ(uid, "kept");
  EXPECT_TRUE(log_.Contains("PAXI AR0822 Camera: GetSensorUniqueID Check Sensor SID Fail!"));
}

TEST_F(Ap1302Access, UniqueIdGivesUpOnAnIspThatNeverAnswers) {
  auto config = PaxiWithSensor("AR0822", 0x6C);
  config.header = camemu::HeaderKind::Erased;
  UseDevices({config});
  auto camera = Camera(0);
  Device(0).SetUnplugged(true);
  std::string uid;
  EXPECT_EQ(OxGetSensorUniqueID(camera, uid), -1);
  EXPECT_TRUE(log_.Contains("GetSensorUniqueID Check ISP ID Fail!"));
  EXPECT_EQ(clock_.Elapsed(), milliseconds(49 * 10));  // 50 reads, 10 ms before each repetition
}

struct PollCase {
  bool write;
  milliseconds accessTime;  // how long the engine stays busy after the command
  int expected;
  uint64_t windowTransfers;
};

TEST_F(Ap1302Access, SensorAccessPollsTwentyOneTimesToReadAndTwentyToWrite) {
  // Transfers of 1 ms, two to a register read. The read polls at 3, 5, .. 43 ms after the
  // command (a chip-version read comes first), the write at 1, 3, .. 39 ms.
  // Read: chip version (2), idle check (2), command block (7), chip version (2), polls (2 each),
  // result (2). Write: idle check (2), command block (7), polls (2 each).
  const PollCase cases[] = {
      {false, milliseconds(43), 0, 2 + 2 + 7 + 2 + 21 * 2 + 2},
      {false, milliseconds(44), -1, 2 + 2 + 7 + 2 + 21 * 2},
      {true, milliseconds(39), 0, 2 + 7 + 20 * 2},
      {true, milliseconds(40), -1, 2 + 7 + 20 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.write ? "write" : "read") << " busy for " << c.accessTime.count() << " ms");
    auto config = camemu::PresetConfig("paxi");
    config.timing.transfer = milliseconds(1);
    config.timing.sensorAccess = c.accessTime;
    UseDevices({config});
    auto camera = Camera(0);
    const uint64_t before = ExtensionTransfers(0, 5);
    uint16_t value = 0;
    const int result = c.write ? OxAP1302SensorRegisterWrite(camera, 0x6C, 0x3070, 0x0002)
                               : OxAP1302SensorRegisterRead(camera, 0x6C, 0x3000, value);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(ExtensionTransfers(0, 5) - before, c.windowTransfers);
    if (c.expected != 0) {
      EXPECT_TRUE(log_.Contains("Check Status Fail!"));
    } else if (c.write) {
      EXPECT_EQ(Device(0).SensorRegister(0x3070), 0x0002);
    } else {
      EXPECT_EQ(value, 0x0F56);
    }
  }
}

TEST_F(Ap1302Access, AnEngineBusyForeverEndsTheNextAccessAtTheIdleCheck) {
  auto camera = Camera(kPaxi);
  Device(kPaxi).SetIspBusy(true);
  uint16_t value = 0;
  EXPECT_EQ(OxAP1302SensorRegisterRead(camera, 0x6C, 0x3000, value), -1);
  EXPECT_EQ(OxAP1302SensorRegisterWrite(camera, 0x6C, 0x3070, 1), -1);
  EXPECT_TRUE(log_.Contains("PAXI AR0822 Camera: AP1302SensorRegisterWrite I2C BUS 1 Check Fail!"));
  uint16_t status = 0;
  EXPECT_EQ(OxAP1302I2CRead(camera, kStatusRegister, status), 0);
  EXPECT_NE(status & 0x0007, 0);
}

TEST_F(Ap1302Access, SensorReadChecksTheIspFirst) {
  auto camera = Camera(kPaxi);
  Device(kPaxi).FailTransfer({{camemu::TransferKind::ExtensionUnit, 5}, 1});
  uint16_t value = 0;
  EXPECT_EQ(OxAP1302SensorRegisterRead(camera, 0x6C, 0x3000, value), -1);
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterRead Check ISP ID Fail!"));
}

// Each sensor read is a command block of several register transfers; a second thread's block
// must never land in the middle of it.
TEST_F(Ap1302Access, ConcurrentSensorReadsGetTheirOwnRegisters) {
  // An engine slow enough that every access waits out several busy polls, on the virtual clock.
  auto config = PaxiWithSensor("AR0234", 0x6E);
  config.timing.sensorAccess = milliseconds(6);
  UseDevices({config});
  auto camera = Camera(0);
  Device(0).SetSensorRegister(0x31FE, 0x00A2);
  Device(0).SetSensorRegister(0x3012, 0x0456);
  const uint16_t chipId = Device(0).SensorRegister(0x3000);
  ASSERT_NE(chipId, 0);
  auto reader = [&camera](uint16_t reg, uint16_t expected) {
    int wrong = 0;
    for (int i = 0; i < 300; ++i) {
      uint16_t value = 0;
      if (OxAP1302SensorRegisterRead(camera, 0x6E, reg, value) != 0 || value != expected) ++wrong;
    }
    return wrong;
  };
  auto chip = std::async(std::launch::async, reader, 0x3000, chipId);
  auto customer = std::async(std::launch::async, reader, 0x31FE, 0x00A2);
  auto exposure = std::async(std::launch::async, reader, 0x3012, 0x0456);
  EXPECT_EQ(chip.get(), 0);
  EXPECT_EQ(customer.get(), 0);
  EXPECT_EQ(exposure.get(), 0);
}

// Two threads write and read back their own sensor registers while the engine is slow, slower
// than the polls allow, and never done; each phase on the virtual clock hits one set of branches
// of the access, on both threads, and the camera recovers after each.
TEST_F(Ap1302Access, TwoThreadsThroughEveryRetryPath) {
  auto config = camemu::PresetConfig("paxi");
  config.timing.transfer = milliseconds(1);
  UseDevices({config});
  auto camera = Camera(0);
  const auto engine = [&](milliseconds busy) {
    auto timing = config.timing;
    timing.sensorAccess = busy;
    Device(0).SetTiming(timing);
  };
  // Per access: 0, -1, or 1 for a read-back that is not the value written.
  const auto worker = [&camera](uint16_t reg, uint16_t base) {
    std::vector<int> results;
    for (uint16_t i = 0; i < 4; ++i) {
      const uint16_t value = base + i;
      results.push_back(OxAP1302SensorRegisterWrite(camera, 0x6C, reg, value));
      uint16_t back = 0;
      const int read = OxAP1302SensorRegisterRead(camera, 0x6C, reg, back);
      results.push_back(read == 0 && back != value ? 1 : read);
    }
    return results;
  };
  const auto both = [&](int expected) {
    auto first = std::async(std::launch::async, worker, 0x3070, 0x0100);
    auto second = std::async(std::launch::async, worker, 0x3012, 0x0200);
    EXPECT_EQ(first.get(), std::vector<int>(8, expected));
    EXPECT_EQ(second.get(), std::vector<int>(8, expected));
  };
  const auto window = [&] { return ExtensionTransfers(0, 5); };

  // Busy for 20 ms: the status polls go round ten times and succeed; values arrive intact.
  engine(milliseconds(20));
  uint64_t before = window();
  both(0);
  EXPECT_EQ(Device(0).SensorRegister(0x3070), 0x0103);
  EXPECT_EQ(Device(0).SensorRegister(0x3012), 0x0203);
  // Eight writes of 9 + 2 × 11 transfers, eight reads of 13 + 2 × 10 + 2.
  EXPECT_EQ(window() - before, 8u * (9 + 22) + 8u * (13 + 20 + 2));
  EXPECT_FALSE(log_.Contains("Fail!"));

  // Busy for 60 ms: every access gives up after its last status poll and leaves the engine busy,
  // so that the next one, on either thread, waits at its idle check until the engine is done.
  engine(milliseconds(60));
  before = window();
  both(-1);
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterRead Check Status Fail!"));
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterWrite Check Status Fail!"));
  EXPECT_FALSE(log_.Contains("I2C BUS 1 Check Fail!"));
  // Each access after the first polls its idle check at least five more times (about 15 ms).
  EXPECT_GE(window() - before, 8u * (9 + 40) + 8u * (13 + 42) + 15u * 5 * 2);

  // Never done: both threads stop at the idle check.
  Device(0).SetIspBusy(true);
  both(-1);
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterRead I2C BUS 1 Check Fail!"));
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterWrite I2C BUS 1 Check Fail!"));

  // Done again: the engine's next command runs, after the last one of the 60 ms phase.
  Device(0).SetIspBusy(false);
  engine(milliseconds(20));
  both(0);
  EXPECT_EQ(Device(0).SensorRegister(0x3012), 0x0203);

  // The ISP check after the command block: the read's third window GET is refused.
  Device(0).FailTransfer({{camemu::TransferKind::ExtensionUnit, 5, camemu::TransferDirection::Get}, 3});
  uint16_t value = 0;
  EXPECT_EQ(OxAP1302SensorRegisterRead(camera, 0x6C, 0x3012, value), -1);
  EXPECT_TRUE(log_.Contains("AP1302SensorRegisterRead Check ISP ID Fail!"));
}

}  // namespace
