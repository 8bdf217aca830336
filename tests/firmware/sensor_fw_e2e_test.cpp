// Sensor firmware of both own families through the public API against the emulated cameras:
// product checks, clean and upgrade with the version read back, and a failing transfer or an
// unplug at every position of clean and upgrade, each recovered by a new clean and upgrade.
#include <gtest/gtest.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "camemu/device_config.h"
#include "emulated_cameras.h"
#include "firmware_test_support.h"
#include "log_capture.h"
#include "mcu/paxs_mcu.h"

namespace {

using Bytes = std::vector<uint8_t>;
using camemu::TransferKey;
using camemu::TransferKind;

constexpr uint8_t kI2cSelector = 6;
constexpr uint8_t kBootModeSelector = 12;
constexpr uint32_t kControlAddr = 0x0000;
constexpr uint32_t kBootdataAddr = 0x10000;

class SensorFirmware : public EmulatedCameras {
 protected:
  uint64_t Transfers(int index, uint8_t selector) {
    return Device(index).TransferCount({TransferKind::ExtensionUnit, selector});
  }
  // Pulls the camera off the bus and plugs it back in: a fresh power-up and a new handle.
  std::shared_ptr<OxCamera> Replug(int index) {
    Device(index).SetUnplugged(false);
    Device(index).PowerCycle();
    return Camera(index);
  }
  Bytes Eeprom(size_t size) { return Device(kPaxi).EepromBytes(0, size); }
  Bytes Flash(uint32_t address, size_t size) { return Device(kPaxs).Mcu().ReadFlash(address, size); }

  camemu::DeviceConfig paxi_ = camemu::PresetConfig("paxi");
  ImageFolder folder_;
  VirtualClock clock_;
  LogCapture log_;
};

TEST_F(SensorFirmware, ProductOfBothFamilies) {
  std::string name;
  std::string colour;
  EXPECT_EQ(OxCheckProduct(Camera(kPaxi), name, colour), 0);
  EXPECT_EQ(name, "PAXI-AR0822");
  EXPECT_EQ(colour, "C");
  EXPECT_EQ(Transfers(kPaxi, 9), 0u);  // a running bootdata needs no ISP reset
  EXPECT_EQ(OxCheckProduct(Camera(kPaxs), name, colour), 0);
  EXPECT_EQ(name, "PAXS-AR0234");
  EXPECT_EQ(colour, "C");
  EXPECT_EQ(OxCheckProduct(Camera(kUvc), name, colour), -1);
  EXPECT_TRUE(log_.Contains("Cannot Support this Function"));
}

// With its EEPROM erased the ISP holds no bootdata: it is started by hand and the sensor read
// through its ADV_SIPM engine.
TEST_F(SensorFirmware, PaxiProductWithoutBootdata) {
  auto camera = Camera(kPaxi);
  ASSERT_EQ(OxCleanSensorFW(camera), 0);
  EXPECT_EQ(Eeprom(128 * 1024), Bytes(128 * 1024, 0xFF));
  Device(kPaxi).PowerCycle();
  camera = Camera(kPaxi);
  std::string name;
  std::string colour;
  EXPECT_EQ(OxCheckProduct(camera, name, colour), 0);
  EXPECT_EQ(name, "PAXI-AR0822");
  EXPECT_TRUE(log_.Contains("Found the ISP!"));
}

TEST_F(SensorFirmware, PaxiUpgradeWritesTheImageAndTheVersionReadsBack) {
  const Bytes image = BootdataImage(0x10000 + 300, paxi_.sensor.fuseId, "PAXI-AR0822");
  auto camera = Camera(kPaxi);
  std::vector<int> progress;
  ASSERT_EQ(OxUpgradeSensorFW(camera, folder_.Write("paxi.bin", image), [&](int p) { progress.push_back(p); }), 0);
  EXPECT_EQ(Eeprom(image.size()), image);
  EXPECT_EQ(progress.size(), (image.size() + 127) / 128);
  EXPECT_EQ(progress.back(), 100);
  std::string version;
  EXPECT_EQ(OxGetSensorFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "25.01.02.03");
  EXPECT_TRUE(log_.Contains("DownloadBootdata Completed."));
}

TEST_F(SensorFirmware, PaxsCleanThenUpgradeRestartsTheNewApplication) {
  const Bytes control = PaxsControl(300);
  const Bytes bootdata = BootdataImage(0x300, {}, "PAXS-AR0234");
  auto camera = Camera(kPaxs);
  ASSERT_EQ(OxCleanSensorFW(camera), 0);
  EXPECT_TRUE(Device(kPaxs).Mcu().InBootLoader());
  std::vector<int> progress;
  ASSERT_EQ(OxUpgradeSensorFW(camera, folder_.Write("paxs.bin", PaxsImage(control, bootdata)),
                              [&](int p) { progress.push_back(p); }),
            0);
  EXPECT_EQ((std::vector<int>(progress.begin(), progress.begin() + 4)), (std::vector<int>{0, 21, 42, 50}));
  EXPECT_EQ(progress.back(), 100);
  EXPECT_FALSE(Device(kPaxs).Mcu().InBootLoader());
  EXPECT_EQ(Flash(kControlAddr, control.size()), control);
  EXPECT_EQ(Flash(kBootdataAddr, bootdata.size()), bootdata);
  std::string version;
  EXPECT_EQ(OxGetPAXSFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "25.01.02.03");
  EXPECT_EQ(OxGetSensorFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "25.01.02.03");
}

// A loader provisioned with another password stays locked; the setting opens it.
TEST_F(SensorFirmware, PaxsPasswordIsPerCamera) {
  auto config = camemu::PresetConfig("paxs");
  config.mcuPassword.fill(0x5A);
  camemu::World::SetCurrent(camemu::World::Build({paxi_, config}));
  auto camera = Camera(kPaxs);
  EXPECT_EQ(OxCleanSensorFW(camera), -1);
  EXPECT_FALSE(Device(kPaxs).Mcu().BootLoaderUnlocked());
  ::setenv("ORVIXSDK_BSL_PASSWORD", "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a", 1);
  EXPECT_EQ(OxCleanSensorFW(camera), 0);
  ::unsetenv("ORVIXSDK_BSL_PASSWORD");
  EXPECT_TRUE(Device(kPaxs).Mcu().BootLoaderUnlocked());
  EXPECT_FALSE(log_.Contains("5a5a5a5a"));
}

// Counts the warnings and errors logged while it lives.
class WarningCapture {
 public:
  WarningCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16)), logger_(orvix::logging::Current()) {
    sink_->set_level(spdlog::level::warn);
    logger_->sinks().push_back(sink_);
  }
  ~WarningCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  bool Any() const { return !sink_->last_formatted().empty(); }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

// Every transfer of an operation, failed and then unplugged in turn: the operation reports -1
// (never a crash or a hang), and a new clean and upgrade leave the memory equal to the image.
class FaultSweep : public SensorFirmware {
 protected:
  enum class Fault { kFail, kUnplug };

  // Runs `operation` once cleanly to count its transfers on `selector`, then once per position
  // with the fault there, recovering after each.
  template <class Operation, class Recover>
  void Sweep(int index, uint8_t selector, Operation operation, Recover recover) {
    auto camera = Camera(index);
    const uint64_t before = Transfers(index, selector);
    ASSERT_EQ(operation(camera), 0);
    const uint64_t count = Transfers(index, selector) - before;
    ASSERT_GT(count, 0u);
    for (Fault fault : {Fault::kFail, Fault::kUnplug}) {
      for (uint64_t k = 1; k <= count; ++k) {
        SCOPED_TRACE(::testing::Message() << (fault == Fault::kFail ? "fail" : "unplug") << " at transfer " << k
                                          << " of " << count << " on selector " << int{selector});
        const camemu::TransferFault at{{TransferKind::ExtensionUnit, selector}, k};
        if (fault == Fault::kFail) {
          Device(index).FailTransfer(at);
        } else {
          Device(index).UnplugAtTransfer(at);
        }
        WarningCapture warnings;
        const int result = operation(camera);
        // A fault the protocol rides out (a retried check, an ignored first verification, a
        // fuse-ID write) must still have been reported.
        if (result == 0) {
          EXPECT_TRUE(warnings.Any());
        } else {
          EXPECT_EQ(result, -1);
        }
        if (fault == Fault::kUnplug) camera = Replug(index);
        recover(camera);
      }
    }
  }
};

TEST_F(FaultSweep, PaxiUpgradeAndClean) {
  const Bytes image = BootdataImage(300, paxi_.sensor.fuseId, "PAXI-AR0822");
  const std::string path = folder_.Write("paxi.bin", image);
  auto recover = [&](const std::shared_ptr<OxCamera>& camera) {
    ASSERT_EQ(OxCleanSensorFW(camera), 0);
    ASSERT_EQ(OxUpgradeSensorFW(camera, path, {}), 0);
    ASSERT_EQ(Eeprom(128 * 1024), [&] {
      Bytes memory(128 * 1024, 0xFF);
      std::copy(image.begin(), image.end(), memory.begin());
      return memory;
    }());
  };
  Sweep(kPaxi, kI2cSelector, [&](const auto& camera) { return OxUpgradeSensorFW(camera, path, {}); }, recover);
  Sweep(kPaxi, kI2cSelector, [&](const auto& camera) { return OxCleanSensorFW(camera); }, recover);
}

TEST_F(FaultSweep, PaxsCleanAndUpgrade) {
  const Bytes control = PaxsControl(300);
  const Bytes bootdata = BootdataImage(0x200, {}, "PAXS-AR0234");
  const std::string path = folder_.Write("paxs.bin", PaxsImage(control, bootdata));
  auto recover = [&](const std::shared_ptr<OxCamera>& camera) {
    ASSERT_EQ(OxCleanSensorFW(camera), 0);
    ASSERT_EQ(OxUpgradeSensorFW(camera, path, {}), 0);
    ASSERT_EQ(Flash(kControlAddr, control.size()), control);
    ASSERT_EQ(Flash(kBootdataAddr, bootdata.size()), bootdata);
    ASSERT_FALSE(Device(kPaxs).Mcu().InBootLoader());
  };
  // Clean then upgrade is one operation here: an upgrade relies on the erase before it.
  auto both = [&](const std::shared_ptr<OxCamera>& camera) {
    if (OxCleanSensorFW(camera) != 0) return -1;
    return OxUpgradeSensorFW(camera, path, {});
  };
  Sweep(kPaxs, kI2cSelector, both, recover);
  Sweep(kPaxs, kBootModeSelector, both, recover);
}

}  // namespace
