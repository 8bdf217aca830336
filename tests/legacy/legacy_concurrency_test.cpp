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

#include "legacy_camera_calls.h"
#include "legacy_fixture.h"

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
  if (name == "OcCheckHeaderVer") return result >= -1 && result <= 255;  // the version
  return result == 0 || result == -1;
}

class LegacyConcurrency : public LegacyTest {
 protected:
  // Files some calls write (OcDumpBootdata) land in a folder of the test's own.
  void SetUp() override {
    LegacyTest::SetUp();
    home_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("legacy-concurrency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(folder_);
    LegacyTest::TearDown();
  }

  // Runs `calls` round and round on `workers` threads while another closes and reopens the
  // handle at `index`, for `duration`. The calls that answered what they do not document, with
  // the answer.
  std::vector<std::string> Race(int index, const std::vector<const CameraCall*>& calls,
                                std::chrono::milliseconds duration, size_t workers = 3) {
    OrvixCam* cam = Open(index);
    std::vector<OzFormat> formats;
    EXPECT_EQ(OcGetCaptureFormatList(cam, &formats), 0);
    if (!formats.empty()) {
      EXPECT_EQ(OcSetCaptureFormat(cam, &formats.front()), 0);
    }
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> undocumented;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      while (!stop.load()) {
        OcClose(cam);
        std::this_thread::yield();
        OcOpen(cam, index);
      }
    });
    for (size_t t = 0; t < workers; ++t) {
      threads.emplace_back([&, t] {
        for (size_t i = t; !stop.load(); ++i) {
          const CameraCall& call = *calls[i % calls.size()];
          const int result = call.run(cam);
          if (Documented(call.name, result)) continue;
          std::lock_guard lock(mutex);
          undocumented.push_back(std::string(call.name) + " = " + std::to_string(result));
        }
      });
    }
    std::this_thread::sleep_for(duration);
    stop = true;
    for (auto& thread : threads) thread.join();
    return undocumented;
  }

 private:
  std::filesystem::path home_;
  std::filesystem::path folder_;
};

TEST_F(LegacyConcurrency, EveryCallRacingACloseAndAnOpenOfItsHandle) {
  std::vector<const CameraCall*> together, alone;
  for (const CameraCall& call : CameraCalls()) (RacedAlone(call) ? alone : together).push_back(&call);
  for (const int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Race(index, together, 1000ms), std::vector<std::string>{});
    // A working camera afterwards.
    ASSERT_EQ(OcOpen(cam_, index), 0);
    char version[16] = {};
    EXPECT_EQ(OcGetUSBFirmwareVersion(cam_, version), 0);
  }
  for (const CameraCall* call : alone) {
    SCOPED_TRACE(call->name);
    camemu::World::SetCurrent(camemu::World::Load("paxi,paxs,uvc"));
    EXPECT_EQ(Race(kPaxs, {call}, 100ms, 1), std::vector<std::string>{});
  }
}

}  // namespace
