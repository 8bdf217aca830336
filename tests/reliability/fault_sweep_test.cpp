// Every multi-step device operation, with each of its transfers failed and then unplugged in turn.
// An operation's length is counted on a healthy camera first; for every position the operation
// must give its documented result with one of its documented messages, stay inside a bound of wall
// and virtual time, and leave a camera that works again once it is re-opened (or plugged back in),
// or for the upgrades, once it is cleaned and upgraded, with its memory equal to the image.
#include <gtest/gtest.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "camemu/device_config.h"
#include "common/logger.h"
#include "emulated_cameras.h"
#include "mcu/paxs_mcu.h"
#include "camemu/fx3_firmware.h"
#include "firmware_test_support.h"
#include "fx3_test_files.h"
#include "virtual_clock.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Handle = std::shared_ptr<OxCamera>;
using camemu::TransferEffect;
using camemu::TransferKey;
using camemu::TransferKind;
using namespace std::chrono_literals;

// The milestones, warnings and errors logged while it lives, as their message texts.
class FailureLog {
 public:
  FailureLog() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)), logger_(orvix::logging::Current()) {
    sink_->set_level(spdlog::level::info);
    sink_->set_pattern("%v");
    logger_->sinks().push_back(sink_);
  }
  ~FailureLog() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::vector<std::string> Lines() const { return sink_->last_formatted(); }
  bool Contains(const std::string& text) const {
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

// How a camera is brought back after a fault: re-opened (plugged back in first, after an unplug),
// and for the sensor firmware operations, cleaned and upgraded as well; for the bridge firmware,
// plugged back in and upgraded again from whatever the interrupted upgrade left.
enum class Recovery { kReopen, kReflash, kFx3 };

class FaultSweep;

struct Operation {
  const char* name;
  int camera;
  std::function<int(FaultSweep&, const Handle&)> run;
  int ok;  // the healthy result
  // What the operation answers when one of its transfers fails: its result and the messages of
  // which at least one is logged.
  int failed;
  std::vector<const char*> messages;
  Recovery recovery = Recovery::kReopen;
  // The protocol rides out some lost transfers (a poll asked again, a sensor address that is not
  // the camera's): then the healthy result is right too, but the loss is still logged.
  bool ridesOut = false;
};

// The documented failure of the bridge firmware download: any of its error codes.
constexpr int kAnyErrorCode = INT_MIN;

constexpr auto kWallBound = 20s;     // two shared cores under sanitizers
constexpr auto kVirtualBound = 30s;  // well beyond the longest chain of protocol waits

class FaultSweep : public EmulatedCameras {
 public:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& PaxiImage() const { return paxiImage_; }
  const std::string& PaxsImage() const { return paxsImage_; }
  const std::string& Fx3Image() const { return fx3Image_; }
  // Power off and on: the camera runs the firmware in its boot memory, or, when that holds none,
  // comes up as the FX3 boot loader.
  bool Present(int index) const { return camemu::World::Current()->Cameras().at(static_cast<size_t>(index))->Present(); }
  bool PowerCycle(int index) {
    Device(index).PowerCycle();
    return Present(index);
  }

  void Sweep(const Operation& op) {
    SCOPED_TRACE(op.name);
    auto camera = Camera(op.camera);
    ASSERT_TRUE(camera);
    uint64_t swept = 0;
    for (TransferKind kind : {TransferKind::ExtensionUnit, TransferKind::StandardControl, TransferKind::BootControl}) {
      const uint64_t before = Count(op.camera, kind);
      ASSERT_EQ(op.run(*this, camera), op.ok) << "healthy";
      const uint64_t length = Count(op.camera, kind) - before;
      swept += length;
      for (TransferEffect effect : {TransferEffect::Stall, TransferEffect::Unplug}) {
        for (uint64_t k = 1; k <= length; ++k) {
          const std::string where = std::string(effect == TransferEffect::Stall ? "stall" : "unplug") + " at " +
                                    KindName(kind) +
                                    " transfer " + std::to_string(k) + " of " + std::to_string(length);
          SCOPED_TRACE(where);
          const camemu::TransferFault fault{{kind, 0}, k, effect};
          if (effect == TransferEffect::Stall) {
            Device(op.camera).FailTransfer(fault);
          } else {
            Device(op.camera).UnplugAtTransfer(fault);
          }
          Faulted(op, camera, where);
          camera = Recover(op, camera, effect == TransferEffect::Unplug);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
    EXPECT_GT(swept, 0u) << "an operation without device transfers has nothing to sweep";
  }

 protected:
  void SetUp() override {
    EmulatedCameras::SetUp();
    folder_ = ::testing::TempDir() + "fault_sweep_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder_);
    paxiBootdata_ = BootdataImage(300, camemu::PresetConfig("paxi").sensor.fuseId, "PAXI-AR0822");
    paxiImage_ = Write("paxi.bin", paxiBootdata_);
    paxsControl_ = PaxsControl(300);
    paxsBootdata_ = BootdataImage(0x200, {}, "PAXS-AR0234");
    paxsImage_ = Write("paxs.bin", ::PaxsImage(paxsControl_, paxsBootdata_));
    fx3Firmware_ = camemu::BuildCameraFirmwareImage({25, 1, 0, 0});
    fx3Image_ = Write("camera.img", fx3Firmware_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    EmulatedCameras::TearDown();
  }

 private:
  uint64_t Count(int index, TransferKind kind) { return Device(index).TransferCount({kind, 0}); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Path(name);
  }

  // One run with the fault armed: its result, its messages and the time it took.
  void Faulted(const Operation& op, const Handle& camera, const std::string& where) {
    FailureLog log;
    const auto waited = clock_.Elapsed();
    const auto started = std::chrono::steady_clock::now();
    const int result = Bounded(op, camera, where);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWallBound);
    EXPECT_LT(clock_.Elapsed() - waited, kVirtualBound);
    if (!(op.ridesOut && result == op.ok)) {
      if (op.failed == kAnyErrorCode) {
        EXPECT_NE(result, op.ok) << Joined(log.Lines());
      } else {
        EXPECT_EQ(result, op.failed) << Joined(log.Lines());
      }
    }
    EXPECT_TRUE(std::any_of(op.messages.begin(), op.messages.end(), [&](const char* m) { return log.Contains(m); }))
        << Joined(log.Lines());
  }

  // Runs the operation on a thread of its own: a hang ends the test binary, with a word on why,
  // rather than running into the CI job's time limit.
  int Bounded(const Operation& op, const Handle& camera, const std::string& where) {
    std::packaged_task<int()> task([&] { return op.run(*this, camera); });
    auto result = task.get_future();
    std::thread worker(std::move(task));
    if (result.wait_for(kWallBound) != std::future_status::ready) {
      std::cerr << op.name << " hung: " << where << std::endl;
      std::abort();
    }
    worker.join();
    return result.get();
  }

  static std::string KindName(TransferKind kind) {
    switch (kind) {
      case TransferKind::ExtensionUnit: return "extension-unit";
      case TransferKind::StandardControl: return "control";
      case TransferKind::BootControl: return "boot-device";
      case TransferKind::Frame: return "frame";
    }
    return "";
  }

  Handle Recover(const Operation& op, Handle camera, bool unplugged) {
    if (op.recovery == Recovery::kFx3) {
      Device(op.camera).SetUnplugged(false);
      // Plugged back in, a running camera is a new device with a handle of its own.
      if (Present(op.camera)) camera = Camera(op.camera);
      EXPECT_EQ(op.run(*this, camera), op.ok) << "after recovery";
      const Bytes memory = Device(op.camera).Fx3BootMemory();
      EXPECT_TRUE(memory.size() >= fx3Firmware_.size() &&
                  std::equal(fx3Firmware_.begin(), fx3Firmware_.end(), memory.begin()));
      EXPECT_TRUE(PowerCycle(op.camera));
      camera = Camera(op.camera);
      std::string version;
      EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), 0);
      EXPECT_EQ(version, "25.01.00.00");
      return camera;
    }
    if (unplugged) {
      Device(op.camera).SetUnplugged(false);
      Device(op.camera).PowerCycle();
      camera = Camera(op.camera);
    } else {
      OxClose(camera);
      EXPECT_EQ(OxOpen(camera), 0);
    }
    EXPECT_TRUE(camera);
    if (!camera) return camera;
    if (op.recovery == Recovery::kReflash) {
      EXPECT_EQ(OxCleanSensorFW(camera), 0);
      EXPECT_EQ(OxUpgradeSensorFW(camera, op.camera == kPaxi ? paxiImage_ : paxsImage_, {}), 0);
      ExpectMemoryHoldsTheImage(op.camera);
    }
    EXPECT_EQ(op.run(*this, camera), op.ok) << "after recovery";
    return camera;
  }

  void ExpectMemoryHoldsTheImage(int index) {
    if (index == kPaxi) {
      Bytes memory(128 * 1024, 0xFF);
      std::copy(paxiBootdata_.begin(), paxiBootdata_.end(), memory.begin());
      EXPECT_TRUE(Device(kPaxi).EepromBytes(0, memory.size()) == memory);
    } else {
      auto& mcu = Device(kPaxs).Mcu();
      EXPECT_EQ(mcu.ReadFlash(0x0000, paxsControl_.size()), paxsControl_);
      EXPECT_EQ(mcu.ReadFlash(0x10000, paxsBootdata_.size()), paxsBootdata_);
      EXPECT_FALSE(mcu.InBootLoader());
    }
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text = "logged:";
    for (const auto& line : lines) text += "\n  " + line;
    return text;
  }

  VirtualClock clock_;
  std::string folder_;
  Bytes paxiBootdata_;
  Bytes paxsControl_;
  Bytes paxsBootdata_;
  std::string paxiImage_;
  std::string paxsImage_;
  Bytes fx3Firmware_;
  std::string fx3Image_;
};

constexpr int kPaxi = 0;
constexpr int kPaxs = 1;
constexpr uint16_t kSensor = 0x6C;

int Open(FaultSweep&, const Handle& c) {
  OxClose(c);
  return OxOpen(c);
}
int UniqueId(FaultSweep&, const Handle& c) {
  std::string id;
  return OxGetSensorUniqueID(c, id);
}
int SensorRead(FaultSweep&, const Handle& c) {
  uint16_t value = 0;
  return OxAP1302SensorRegisterRead(c, kSensor, 0x3000, value);
}
int SensorWrite(FaultSweep&, const Handle& c) { return OxAP1302SensorRegisterWrite(c, kSensor, 0x3070, 0x0002); }
int HeaderVersion(FaultSweep&, const Handle& c) { return OxGetHeaderVersion(c); }
int HeaderV3(FaultSweep&, const Handle& c) {
  auto header = std::make_unique<OxHeaderV3>();
  return OxGetBootdataHeaderV3(c, header);
}
int ProfileConfig(FaultSweep&, const Handle& c) {
  std::string config;
  return OxGetOSPProfileConfig(c, config);
}
int ProfileFlag(FaultSweep&, const Handle& c) {
  OX_OSP_PROFILE_FLAG flag{};
  return OxGetOSPProfileFlag(c, flag);
}
int LoadProfile(const Handle& c) {
  std::ifstream in(ORVIXSDK_SOURCE_DIR "/config/profiles/isp_1080p_yuy2.json");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return OxLoadProfileConfig(c, text);
}
int ActivateImageProcessing(FaultSweep&, const Handle& c) {
  if (LoadProfile(c) != 0) return -2;
  return OxActivateProfileImageProcessing(c);
}
int Export(FaultSweep& s, const Handle& c) { return OxExportSensorConfig(c, s.Path("export.bin")); }
int Product(FaultSweep&, const Handle& c) {
  std::string name;
  std::string colour;
  return OxCheckProduct(c, name, colour);
}
int Clean(FaultSweep&, const Handle& c) { return OxCleanSensorFW(c); }
// Program mode (unless a broken boot memory left the boot loader in charge), the flash programmer
// into RAM, then the camera firmware into the boot memory.
int Fx3Upgrade(FaultSweep& s, const Handle& c) {
  Handle camera = c;
  bool running = s.Present(kPaxi);
  if (!running && s.PowerCycle(kPaxi)) {
    // A run before this one left the flash programmer in charge; powered off and on, the camera
    // comes back as a new device, reached through a handle of its own.
    camera = OxInitialCameraDevice(kPaxi);
    if (!camera || OxOpen(camera) != 0) return -1;
    running = true;
  }
  if (running && OxGotoFX3ProgramMode(camera) != 0) return -1;
  if (const int result = OxUpgradeFX3FW(OX_FX3_TARGET_RAM, kFlashProgrammerImage, {}); result != 0) return result;
  return OxUpgradeFX3FW(OX_FX3_TARGET_SPI, s.Fx3Image(), {});
}
int PaxiUpgrade(FaultSweep& s, const Handle& c) { return OxUpgradeSensorFW(c, s.PaxiImage(), {}); }
// A PAXS upgrade relies on the erase before it: clean and upgrade are one operation there.
int PaxsCleanAndUpgrade(FaultSweep& s, const Handle& c) {
  if (OxCleanSensorFW(c) != 0) return -1;
  return OxUpgradeSensorFW(c, s.PaxsImage(), {});
}

const std::vector<Operation>& Operations() {
  static const char* const kI2cRead = "UVC: Generic I2C Read Fail";
  static const char* const kI2c = "UVC: Generic I2C";
  static const char* const kFirmware = "UVC: Get Firmware Version Fail";
  static const char* const kSensorAccess[] = {"Check ISP ID Fail!", "Check Fail!", "Read Fail! Addr",
                                              "Load Command Fail!", "Read Result Fail!"};
  static const std::vector<Operation> operations = {
      // Open reads the firmware version and the flip setting, and opens the camera without them.
      {"open PAXI", kPaxi, Open, 0, 0, {kFirmware, "Read flip setting Fail!"}},
      {"open PAXS", kPaxs, Open, 0, 0, {kFirmware, "Read flip setting Fail!"}},
      // A failed header read falls back to the sensor's own fuses.
      {"unique ID PAXI", kPaxi, UniqueId, 0, -1, {kI2cRead, "Check ISP ID Fail!"}, Recovery::kReopen, true},
      {"unique ID PAXS", kPaxs, UniqueId, 0, -1, {kI2cRead, "Check ISP ID Fail!"}},
      {"sensor read", kPaxi, SensorRead, 0, -1, {std::begin(kSensorAccess), std::end(kSensorAccess)}, Recovery::kReopen,
       true},
      {"sensor write", kPaxi, SensorWrite, 0, -1, {std::begin(kSensorAccess), std::end(kSensorAccess)},
       Recovery::kReopen, true},
      {"header version PAXI", kPaxi, HeaderVersion, 3, -1, {kI2cRead}},
      {"header version PAXS", kPaxs, HeaderVersion, 3, -1, {kI2cRead}},
      {"header PAXI", kPaxi, HeaderV3, 0, -1, {kI2cRead}},
      {"header PAXS", kPaxs, HeaderV3, 0, -1, {kI2cRead}},
      {"profile PAXI", kPaxi, ProfileConfig, 0, -1, {kI2cRead, kFirmware}},
      {"profile PAXS", kPaxs, ProfileConfig, 0, -1, {kI2cRead, kFirmware}},
      {"profile flag PAXI", kPaxi, ProfileFlag, 0, -1, {kI2cRead, kFirmware}},
      {"profile flag PAXS", kPaxs, ProfileFlag, 0, -1, {kI2cRead, kFirmware}},
      // Activation writes every control it can and names the ones it could not.
      {"activate image processing", kPaxi, ActivateImageProcessing, 0, 0, {"is not applied"}},
      {"export PAXI", kPaxi, Export, 0, -1, {kI2cRead}},
      {"export PAXS", kPaxs, Export, 0, -1, {kI2cRead}},
      // A sensor address that does not answer is passed over for the next.
      {"product PAXI", kPaxi, Product, 0, -1, {"Read ISP register", "AP1302SensorRegisterRead"}, Recovery::kReopen,
       true},
      {"product PAXS", kPaxs, Product, 0, -1, {kI2c}},
      {"clean PAXI", kPaxi, Clean, 0, -1, {"Erase bootdata at"}, Recovery::kReflash},
      // The fuse ID and checksum stamps and the verification are retried or left to the next boot.
      {"upgrade PAXI", kPaxi, PaxiUpgrade, 0, -1, {kI2c}, Recovery::kReflash, true},
      {"clean and upgrade PAXS", kPaxs, PaxsCleanAndUpgrade, 0, -1, {kI2c, "failed to start the application"},
       Recovery::kReflash, true},
      // The boot loader is searched again a second later; the one-byte answer to the completion
      // request is not used.
      {"upgrade FX3", kPaxi, Fx3Upgrade, 0, kAnyErrorCode,
       {"UVC: Goto FX3 Program Mode Fail", "with error code:", "FX3 USB BootLoader Device not found", "FX3 USB BootLoader does not answer",
        "Flash Programmer device is required", "Programming to SPI completed"},
       Recovery::kFx3, true},
  };
  return operations;
}

class EveryTransfer : public FaultSweep, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryTransfer, FailsCleanlyAndRecovers) {
  const Operation& op = Operations()[GetParam()];
  if (op.recovery == Recovery::kFx3 && !std::filesystem::exists(kFlashProgrammerImage)) {
    GTEST_SKIP() << "no FX3 flash programmer image at " << kFlashProgrammerImage;
  }
  Sweep(op);
}

INSTANTIATE_TEST_SUITE_P(Operations, EveryTransfer, ::testing::Range<size_t>(0, Operations().size()),
                         [](const auto& info) {
                           std::string name = Operations()[info.param].name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
