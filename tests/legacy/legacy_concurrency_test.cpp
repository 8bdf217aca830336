// Every legacy call racing a close and an open of its handle on other threads: each gives one of
// its documented answers (-1 where it lost the race) and none reaches what a close let go of.
// Best run under ASan and TSan, which see the faults this provokes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulated_cameras.h"
#include "legacy_camera_calls.h"

namespace {

using namespace std::chrono_literals;

// Calls that take the camera off the bus or erase its firmware (for seconds): each is raced on its
// own, on fresh cameras.
bool RacedAlone(const CameraCall& call) {
  const std::string name = call.name;
  return name == "OcGotoProgramMode" || name == "OcResetUVC" || name == "OcClearISPBootdata";
}

bool Documented(const std::string& name, int result) {
  if (name == "OcGetDeviceSpeed") return result >= 0 && result <= 3;  // the speed
  if (name == "OcCheckHeaderVer" || name == "OcCheckOSPProfile") return result >= -1 && result <= 255;  // a byte
  return result == 0 || result == -1;
}

class LegacyConcurrency : public EmulatedCameras {
 protected:
  // Files some calls write (OcDumpBootdata) land in a folder of the test's own. Errors only in
  // the log: most calls that lose a race log one.
  void SetUp() override {
    EmulatedCameras::SetUp();
    OcSetLogLevel(kErrorLevel);
    home_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("legacy-concurrency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    OcReleaseOrvixCamDevice(cam_);
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(folder_);
    EmulatedCameras::TearDown();
  }

  struct Outcome {
    std::vector<std::string> undocumented;  // the calls that answered what they do not document
    int succeeded = 0;                      // calls that answered 0
  };

  // Runs `calls` round and round on `workers` threads while another closes and reopens the
  // handle at `index`, for `duration`.
  Outcome Race(int index, const std::vector<const CameraCall*>& calls, std::chrono::milliseconds duration,
               size_t workers = 3) {
    OcReleaseOrvixCamDevice(cam_);
    OrvixCam* cam = cam_ = OcCreateOrvixCamDevice();
    EXPECT_EQ(OcOpen(cam, index), 0);
    std::vector<OzFormat> formats;
    EXPECT_EQ(OcGetCaptureFormatList(cam, &formats), 0);
    if (!formats.empty()) {
      EXPECT_EQ(OcSetCaptureFormat(cam, &formats.front()), 0);
    }
    std::atomic<bool> stop{false};
    std::mutex mutex;
    Outcome outcome;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      while (!stop.load()) {
        OcClose(cam);
        std::this_thread::yield();
        OcOpen(cam, index);
        std::this_thread::sleep_for(2ms);  // open for a moment: calls get through too
      }
    });
    for (size_t t = 0; t < workers; ++t) {
      threads.emplace_back([&, t] {
        for (size_t i = t; !stop.load(); ++i) {
          const CameraCall& call = *calls[i % calls.size()];
          const int result = call.run(cam);
          std::lock_guard lock(mutex);
          if (result == 0) ++outcome.succeeded;
          if (!Documented(call.name, result)) {
            outcome.undocumented.push_back(std::string(call.name) + " = " + std::to_string(result));
          }
        }
      });
    }
    std::this_thread::sleep_for(duration);
    stop = true;
    for (auto& thread : threads) thread.join();
    return outcome;
  }

  OrvixCam* cam_ = nullptr;

 private:
  static constexpr int kErrorLevel = 4;
  std::filesystem::path home_;
  std::filesystem::path folder_;
};

TEST_F(LegacyConcurrency, EveryCallRacingACloseAndAnOpenOfItsHandle) {
  std::vector<const CameraCall*> together, alone;
  for (const CameraCall& call : CameraCalls()) (RacedAlone(call) ? alone : together).push_back(&call);
  for (const int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index);
    const Outcome outcome = Race(index, together, 1000ms);
    EXPECT_EQ(outcome.undocumented, std::vector<std::string>{});
    EXPECT_GT(outcome.succeeded, 10);  // calls got through, not only to closed cameras
    // A working camera afterwards.
    ASSERT_EQ(OcOpen(cam_, index), 0);
    char version[16] = {};
    EXPECT_EQ(OcGetUSBFirmwareVersion(cam_, version), 0);
  }
  for (const CameraCall* call : alone) {
    SCOPED_TRACE(call->name);
    camemu::World::SetCurrent(camemu::World::Load("paxi,paxs,uvc"));
    EXPECT_EQ(Race(kPaxs, {call}, 100ms, 1).undocumented, std::vector<std::string>{});
  }
}

}  // namespace
