// The AP1302 as the host reaches it: register window (selector 5), generic I2C at 0x3D
// (selector 6), the sensor-access engine, the ADV_SIPM sensor master, standby and live registers.
#include <gtest/gtest.h>


#include "camemu/inspector.h"
#include "device_requests.h"

namespace camemu::test {
namespace {

constexpr uint8_t kIsp = 0x3D;
constexpr uint16_t kStatus = 0x60AC;

// Reads 0x60AC until its low three bits are clear; the number of busy reads, or nothing when
// it is still busy after `limit` reads.
std::optional<int> PollIdle(Camera& camera, int limit) {
  for (int busy = 0; busy < limit; ++busy) {
    auto status = WindowRead(camera, kStatus);
    if (!status) return std::nullopt;
    if ((*status & 7) == 0) return busy;
  }
  return std::nullopt;
}

void LoadReadCommand(Camera& camera, uint16_t sensorId, uint16_t sensorReg) {
  for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0x0000}, {0x60AA, 0x0002},
                            {0x60A0, static_cast<uint16_t>(sensorId | 0x0300)},
                            {0x60A2, sensorReg}, {0x60A4, 0x0000}, {0x60A6, 0x60A4},
                            {kStatus, 0x6032}}) {
    ASSERT_EQ(WindowWrite(camera, reg, value), Status::Ok);
  }
}

// The host's sensor register read: idle check, command block, completion, result at 0x60A4.
std::optional<uint16_t> SensorRead(Camera& camera, uint16_t sensorId, uint16_t sensorReg) {
  if (!PollIdle(camera, 21)) return std::nullopt;
  LoadReadCommand(camera, sensorId, sensorReg);
  if (!PollIdle(camera, 21)) return std::nullopt;
  return WindowRead(camera, 0x60A4);
}

bool SensorWrite(Camera& camera, uint16_t sensorId, uint16_t sensorReg, uint16_t value) {
  if (!PollIdle(camera, 20)) return false;
  for (auto [reg, v] : {std::pair<uint16_t, uint16_t>{0x60A8, 0x0000}, {0x60AA, 0x0002},
                        {0x60A0, 0x0000}, {0x60A2, value},
                        {0x60A4, static_cast<uint16_t>(sensorId | 0xF300)},
                        {0x60A6, sensorReg}, {kStatus, 0x0301}}) {
    if (WindowWrite(camera, reg, v) != Status::Ok) return false;
  }
  return PollIdle(camera, 20).has_value();
}

std::vector<uint8_t> Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

uint32_t Be32Of(const std::vector<uint8_t>& b) {
  return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

using std::chrono::milliseconds;

class Ap1302Test : public ::testing::Test {
 protected:
  Ap1302Test() {
    DeviceTiming timing;
    timing.transfer = milliseconds(1);
    inspect.SetTiming(timing);
  }
  // A stream that stops leaves the ISP in standby.
  void Sleep() {
    ASSERT_EQ(cam.OpenStream(), Status::Ok);
    ASSERT_EQ(cam.StartStream(0), Status::Ok);
    cam.StopStream();
    cam.CloseStream();
    ASSERT_EQ(*WindowRead(cam, 0x601A) & 0x0200, 0x0200);
  }

  DrivenClock clock;
  std::shared_ptr<Camera> camera = Preset("paxi");
  Camera& cam = *camera;
  Inspector& inspect = camera->Inspect();
};

TEST_F(Ap1302Test, WindowReadOfChipVersionAnswersInBytesThreeAndFour) {
  std::vector<uint8_t> b{0x01, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(Xu(cam, uvc::kSetCur, 5, b), Status::Ok);
  ASSERT_EQ(Xu(cam, uvc::kGetCur, 5, b), Status::Ok);
  EXPECT_EQ(b[3], 0x02);
  EXPECT_EQ(b[4], 0x65);
}

TEST_F(Ap1302Test, WindowAndI2cShareOneBigEndianRegisterFile) {
  ASSERT_EQ(WindowWrite(cam, 0x7000, 0xF800), Status::Ok);
  EXPECT_EQ(I2cRead(cam, kIsp, 0x7000, 2, 2), (std::vector<uint8_t>{0xF8, 0x00}));
  // Four bytes auto-increment into two registers.
  ASSERT_EQ(I2cWrite(cam, kIsp, 0x2024, 2, {0x00, 0x01, 0x86, 0xA0}), Status::Ok);
  EXPECT_EQ(WindowRead(cam, 0x2024), 0x0001);
  EXPECT_EQ(WindowRead(cam, 0x2026), 0x86A0);
  EXPECT_EQ(inspect.IspRegister(0x2026), 0x86A0);
  // The chip version is read-only.
  ASSERT_EQ(WindowWrite(cam, 0x0000, 0x1234), Status::Ok);
  EXPECT_EQ(WindowRead(cam, 0x0000), 0x0265);
}

TEST_F(Ap1302Test, PowerOnDefaultsOfFeatureRegisters) {
  const std::pair<uint16_t, uint16_t> defaults[] = {
      {0x5002, 0x029C}, {0x5006, 0x0100}, {0x500C, 0x0000}, {0x500E, 0x8235},
      {0x5100, 0x115F}, {0x510A, 5000},   {0x7006, 0x1000}, {0x700A, 0x2333},
      {0x1010, 0x0100}, {0x2020, 0x1E00}, {0x71EA, 0x0021}, {0x52DE, 0x0001},
      {0x0006, 0x0000}, {0x2012, 0x0050},
  };
  for (auto [reg, value] : defaults) EXPECT_EQ(WindowRead(cam, reg), value) << std::hex << reg;
}

TEST_F(Ap1302Test, SensorAccessReadsChipIdAndFuseIdAfterOtpSequenceAndLoadTime) {
  DeviceTiming timing;
  timing.transfer = milliseconds(1);
  timing.otpLoad = milliseconds(200);
  inspect.SetTiming(timing);
  EXPECT_EQ(SensorRead(cam, 0x20, 0x3000), 0x0000);  // nobody there
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x3000), 0x0F56);  // the AR0822
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x31FE), 0x0091);
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x34CE), 0x0000);  // fuses not loaded yet

  ASSERT_TRUE(SensorWrite(cam, 0x6C, 0x304C, 0x0100));
  ASSERT_TRUE(SensorWrite(cam, 0x6C, 0x304A, 0x0210));
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x34CE), 0x0000);  // still loading
  clock.Pass(milliseconds(200));
  const uint8_t fuse[16] = {0x4A, 0x1C, 0x07, 0xE3, 0x90, 0x22, 0x5B, 0x61,
                            0x0D, 0x8F, 0x3C, 0x74, 0xA5, 0x19, 0xC2, 0x6E};
  // The highest word holds the first two bytes of the ID.
  for (int j = 0; j < 8; ++j) {
    int slot = 7 - j;
    EXPECT_EQ(SensorRead(cam, 0x6C, static_cast<uint16_t>(0x34C0 + 2 * j)),
              fuse[2 * slot] << 8 | fuse[2 * slot + 1])
        << j;
  }
}

TEST_F(Ap1302Test, SensorWriteReachesTheSensor) {
  ASSERT_TRUE(SensorWrite(cam, 0x6C, 0x3070, 0x0002));
  EXPECT_EQ(inspect.SensorRegister(0x3070), 0x0002);
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x3070), 0x0002);
}

TEST_F(Ap1302Test, BusyStatusClearsAfterTheAccessTimeAndResultComesLast) {
  DeviceTiming timing;
  timing.transfer = milliseconds(1);
  timing.sensorAccess = milliseconds(10);
  inspect.SetTiming(timing);
  LoadReadCommand(cam, 0x6C, 0x3000);
  EXPECT_EQ(inspect.IspRegister(kStatus) & 7, 2);
  EXPECT_EQ(WindowRead(cam, 0x60A4), 0x0000);  // not there before completion (1 ms in)
  // The register is read at each poll's first transfer: 3, 5, 7, 9 ms busy; 11 ms idle.
  EXPECT_EQ(PollIdle(cam, 21), 4);
  EXPECT_EQ(WindowRead(cam, 0x60A4), 0x0F56);
  // Polling faster does not make the device faster: the same access with half the transfer time.
  timing.transfer = std::chrono::microseconds(500);
  inspect.SetTiming(timing);
  LoadReadCommand(cam, 0x6C, 0x3000);
  EXPECT_EQ(PollIdle(cam, 21), 10);  // 0.5, 1.5 .. 9.5 ms busy
}

TEST_F(Ap1302Test, TheCommandTakesTheBlockAsItStandsWhenWritten) {
  LoadReadCommand(cam, 0x6C, 0x3000);
  ASSERT_EQ(WindowWrite(cam, 0x60A2, 0x31FE), Status::Ok);  // too late for this command
  ASSERT_TRUE(PollIdle(cam, 21));
  EXPECT_EQ(WindowRead(cam, 0x60A4), 0x0F56);
}

TEST_F(Ap1302Test, AnyOtherBlockLeavesTheEngineIdleWithoutResult) {
  struct Case {
    const char* what;
    uint16_t reg;  // one register of the read block changed
    uint16_t value;
    uint16_t command = 0x6032;
  };
  const Case cases[] = {
      {"control word without 0x0300", 0x60A0, 0x006C},
      {"result elsewhere", 0x60A6, 0x60A2},
      {"0x60A8 not 0", 0x60A8, 0x0001},
      {"0x60AA not 2", 0x60AA, 0x0004},
      {"unknown command", kStatus, 0x6033, 0x6033},
      {"write command with a read block", kStatus, 0x0301, 0x0301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WindowWrite(cam, 0x60A4, 0x1234), Status::Ok);
    LoadReadCommand(cam, 0x6C, 0x3000);  // a valid read that completes first
    ASSERT_TRUE(PollIdle(cam, 21));
    ASSERT_EQ(WindowWrite(cam, 0x60A4, 0x1234), Status::Ok);
    ASSERT_EQ(WindowWrite(cam, c.reg, c.value), Status::Ok);
    if (c.reg != kStatus) { ASSERT_EQ(WindowWrite(cam, kStatus, c.command), Status::Ok); }
    EXPECT_EQ(inspect.IspRegister(kStatus) & 7, 0);
    clock.Pass(milliseconds(50));
    EXPECT_EQ(WindowRead(cam, 0x60A4), 0x1234);
    // Restore the block for the next case.
    for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0}, {0x60AA, 2}}) {
      ASSERT_EQ(WindowWrite(cam, reg, value), Status::Ok);
    }
  }
  // A write block needs 0 in 0x60A0 and 0xF300 with the sensor in 0x60A4.
  for (uint16_t control : {uint16_t{0x0300}, uint16_t{0x0001}}) {
    for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A0, control}, {0x60A2, 0x0005},
                              {0x60A4, 0xF36C}, {0x60A6, 0x3070}, {kStatus, 0x0301}}) {
      ASSERT_EQ(WindowWrite(cam, reg, value), Status::Ok);
    }
    clock.Pass(milliseconds(50));
    EXPECT_EQ(inspect.SensorRegister(0x3070), 0x0000) << control;
  }
  ASSERT_TRUE(SensorWrite(cam, 0x6C, 0x3070, 0x0005));
  EXPECT_EQ(inspect.SensorRegister(0x3070), 0x0005);
}

TEST_F(Ap1302Test, NoSensorAccessInStandbyAndWakingTakesTime) {
  Sleep();
  for (auto [reg, value] : {std::pair<uint16_t, uint16_t>{0x60A8, 0x0000}, {0x60AA, 0x0002},
                            {0x60A0, 0x0000}, {0x60A2, 0x0005}, {0x60A4, 0xF36C},
                            {0x60A6, 0x3070}, {kStatus, 0x0301}}) {
    ASSERT_EQ(WindowWrite(cam, reg, value), Status::Ok);
  }
  EXPECT_EQ(inspect.IspRegister(kStatus) & 7, 0);
  clock.Pass(milliseconds(50));
  EXPECT_EQ(inspect.SensorRegister(0x3070), 0x0000);

  DeviceTiming timing;
  timing.transfer = milliseconds(1);
  timing.ispWake = milliseconds(12);
  inspect.SetTiming(timing);
  ASSERT_EQ(WindowWrite(cam, 0x601A, 0x0380), Status::Ok);
  const auto woken = DrivenClock::Now() + milliseconds(12);
  int standbyReads = 0;
  while (*WindowRead(cam, 0x601A) & 0x0200) ++standbyReads;
  EXPECT_EQ(standbyReads, 6);  // reads at 1, 3, 5, 7, 9, 11 ms, running at 13 ms
  EXPECT_GE(DrivenClock::Now(), woken);
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x3000), 0x0F56);
}

TEST_F(Ap1302Test, BusyFaultKeepsTheEngineBusyPastEveryPollLimit) {
  inspect.SetIspBusy(true);
  LoadReadCommand(cam, 0x6C, 0x3000);
  EXPECT_EQ(PollIdle(cam, 21), std::nullopt);
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x3000), std::nullopt);
  EXPECT_FALSE(SensorWrite(cam, 0x6C, 0x3070, 1));
  inspect.SetIspBusy(false);
  EXPECT_EQ(SensorRead(cam, 0x6C, 0x3000), 0x0F56);
}

// The product check's direct sensor access: ADV_SIPM behind the 0xE000 window, 4-byte values.
class SipmTest : public ::testing::Test {
 protected:
  SipmTest() {
    DeviceConfig config = PresetConfig("paxi");
    config.timing.transfer = std::chrono::milliseconds(1);
    config.header = HeaderKind::Erased;
    camera = World::Build({config})->Cameras().at(0);
  }

  bool Write4(uint16_t reg, uint32_t value) {
    return I2cWrite(*camera, kIsp, reg, 2, Be32(value)) == Status::Ok;
  }
  std::optional<uint32_t> Read4(uint16_t reg) {
    auto b = I2cRead(*camera, kIsp, reg, 2, 4);
    return b ? std::optional(Be32Of(*b)) : std::nullopt;
  }
  bool PollZero(uint16_t reg, int tries = 20) {
    for (int i = 0; i < tries; ++i) {
      if (Read4(reg) == 0u) return true;
    }
    return false;
  }
  bool Go(uint32_t ctl) { return Write4(0xE004, ctl) && Write4(0xE000, 1) && PollZero(0xE000); }

  // Address phase, then data phase; nothing when a control check fails.
  std::optional<uint16_t> Read(uint8_t sensor, uint16_t reg) {
    if (!Write4(0xE008, sensor) || !Write4(0xE00C, reg) || !Go(0x08)) return std::nullopt;
    if (Read4(0xE004) != 0u) return std::nullopt;
    if (!Go(0x01) || Read4(0xE004) != 1u) return std::nullopt;
    auto data = Read4(0xE010);
    return data ? std::optional(static_cast<uint16_t>(*data)) : std::nullopt;
  }

  std::shared_ptr<Camera> camera;
};

TEST_F(SipmTest, ProductCheckSequenceFindsTheSensor) {
  EXPECT_EQ(I2cRead(*camera, kIsp, 0x6002, 2, 2), (std::vector<uint8_t>{0, 0}));  // no bootdata
  ASSERT_EQ(I2cWrite(*camera, kIsp, 0xF05A, 2, {0x00, 0x14}), Status::Ok);
  EXPECT_EQ(I2cRead(*camera, kIsp, 0x0000, 2, 2), (std::vector<uint8_t>{0x02, 0x65}));
  for (auto [reg, value] : {std::pair<uint16_t, uint32_t>{0xF038, 0x00200000},
                            {0xE008, 0x0000078F}, {0xF038, 0x002B0000}, {0xE020, 0x04400201},
                            {0xF038, 0x002A0000}, {0xE000, 0x00000490}, {0xE004, 0x0000069A},
                            {0xE000, 0x0000049A}, {0xF038, 0x00290000}, {0xE014, 0x001E00EF},
                            {0xE028, 0x001E00EF}}) {
    ASSERT_TRUE(Write4(reg, value));
  }
  EXPECT_EQ(I2cRead(*camera, kIsp, 0x0006, 2, 2), (std::vector<uint8_t>{0, 0}));

  EXPECT_EQ(Read(0x20, 0x3000), std::nullopt);  // no acknowledge: the control check fails
  EXPECT_EQ(Read(0x6C, 0x3000), 0x0F56);
  EXPECT_EQ(Read(0x6C, 0x31FE), 0x0091);
  EXPECT_EQ(Read(0x6E, 0x3000), std::nullopt);
}

TEST_F(SipmTest, GoStaysSetWhileTheIspIsBusy) {
  DrivenClock clock;
  camera->Inspect().SetIspBusy(true);
  ASSERT_TRUE(Write4(0xF038, 0x00290000));
  ASSERT_TRUE(Write4(0xE008, 0x6C));
  ASSERT_TRUE(Write4(0xE004, 0x08));
  ASSERT_TRUE(Write4(0xE000, 1));
  EXPECT_FALSE(PollZero(0xE000));
}

TEST_F(Ap1302Test, BootdataStageFollowsTheEepromAtEachReset) {
  EXPECT_EQ(WindowRead(cam, 0x6002), 0xFFFF);  // bootdata loaded from the EEPROM
  inspect.SetEepromBytes(0, std::vector<uint8_t>(128, 0xFF));
  ASSERT_EQ(XuSet(cam, 9, {0}), Status::Ok);
  EXPECT_TRUE(inspect.IspInReset());
  EXPECT_EQ(WindowRead(cam, 0x0000), std::nullopt);  // held in reset: no acknowledge
  ASSERT_EQ(XuSet(cam, 9, {1}), Status::Ok);
  EXPECT_EQ(WindowRead(cam, 0x6002), std::nullopt);  // booting: 20 ms from the release
  clock.Pass(milliseconds(20));
  EXPECT_EQ(WindowRead(cam, 0x6002), 0x0000);
  EXPECT_EQ(XuSet(cam, 9, {2}), Status::Stall);
}

TEST_F(Ap1302Test, RunningFromBootStandbyAfterAStreamStops) {
  EXPECT_EQ(*WindowRead(cam, 0x601A) & 0x0200, 0);
  ASSERT_EQ(cam.OpenStream(), Status::Ok);
  ASSERT_EQ(cam.StartStream(0), Status::Ok);
  EXPECT_EQ(*WindowRead(cam, 0x601A) & 0x0200, 0);
  cam.StopStream();
  EXPECT_EQ(*WindowRead(cam, 0x601A) & 0x0200, 0x0200);
}

TEST_F(Ap1302Test, OutputRegistersFollowTheSelectedFormat) {
  ASSERT_EQ(cam.OpenStream(), Status::Ok);
  auto types = cam.MediaTypes();
  for (size_t i = 0; i < types.size(); ++i) {
    ASSERT_EQ(cam.StartStream(i), Status::Ok);
    EXPECT_EQ(WindowRead(cam, 0x2000), types[i].width);
    EXPECT_EQ(WindowRead(cam, 0x2002), types[i].height);
    uint16_t code = types[i].format == PixelFormat::MJPG ? 0x01
                    : types[i].format == PixelFormat::NV12 ? 0x40 : 0x50;
    EXPECT_EQ(I2cRead(cam, kIsp, 0x2012, 2, 2),
              (std::vector<uint8_t>{0, static_cast<uint8_t>(code)}))
        << PixelFormatName(types[i].format);
  }
}

TEST_F(Ap1302Test, LiveCountersMoveWhileStreamingAndResetOnRequest) {
  ASSERT_EQ(WindowWrite(cam, 0x601A, 0x0380), Status::Ok);
  inspect.SetFreeRunning(true);
  ASSERT_EQ(cam.OpenStream(), Status::Ok);
  ASSERT_EQ(cam.StartStream(0), Status::Ok);
  std::vector<uint8_t> frame(MaxFrameBytes(cam.MediaTypes()[0]));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(cam.ReadFrame(frame, std::chrono::milliseconds(100)).status, Status::Ok);
  }
  EXPECT_EQ(*WindowRead(cam, 0x0002) >> 8, 5);

  auto stamp = [&] {
    auto b = *I2cRead(cam, kIsp, 0x6128, 2, 8);
    return Be32Of({b[0], b[1], b[2], b[3]}) + Be32Of({b[4], b[5], b[6], b[7]}) / 4294967296.0;
  };
  double before = stamp();
  clock.Pass(milliseconds(20));
  EXPECT_NEAR(stamp() - before, 0.022, 0.0005);  // and two transfers of 1 ms

  ASSERT_EQ(WindowWrite(cam, 0x6126, 0x0300), Status::Ok);  // timestamp and frame count
  EXPECT_EQ(*WindowRead(cam, 0x0002) >> 8, 0);
  EXPECT_NEAR(stamp(), 0.003, 0.0001);  // the frame-count read, then this read's first transfer
  EXPECT_EQ(*WindowRead(cam, 0x6126) & 0x0300, 0);  // the request bits clear themselves
}

TEST_F(Ap1302Test, CurrentGainAndExposureFollowTheExposureMode) {
  ASSERT_EQ(WindowWrite(cam, 0x5002, 0x0290), Status::Ok);  // manual
  ASSERT_EQ(WindowWrite(cam, 0x5006, 0x0400), Status::Ok);
  ASSERT_EQ(WindowWrite(cam, 0x500C, 0x0001), Status::Ok);
  ASSERT_EQ(WindowWrite(cam, 0x500E, 0x0002), Status::Ok);
  EXPECT_EQ(WindowRead(cam, 0x0192), 0x0400);
  EXPECT_EQ(WindowRead(cam, 0x00E8), 0x0001);
  EXPECT_EQ(WindowRead(cam, 0x00EA), 0x0002);

  ASSERT_EQ(WindowWrite(cam, 0x5002, 0x029C), Status::Ok);  // auto: exposure within the limits
  inspect.SetFreeRunning(true);
  ASSERT_EQ(cam.OpenStream(), Status::Ok);
  ASSERT_EQ(cam.StartStream(0), Status::Ok);
  std::vector<uint8_t> frame(MaxFrameBytes(cam.MediaTypes()[0]));
  std::set<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(cam.ReadFrame(frame, std::chrono::milliseconds(100)).status, Status::Ok);
    uint32_t exposure = *WindowRead(cam, 0x00E8) << 16 | *WindowRead(cam, 0x00EA);
    EXPECT_GE(exposure, 16666u);
    EXPECT_LE(exposure, 66666u);
    seen.insert(exposure);
  }
  EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace camemu::test
