// Public calls racing each other on one camera and on the device list: each fails cleanly or
// succeeds, none crashes. Best run under ASan and TSan, which see the faults these provoke.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "emulated_cameras.h"

namespace {

using Concurrency = EmulatedCameras;
using namespace std::chrono_literals;

// Runs `body(thread)` on `threads` threads until `duration` has passed.
template <class Body>
void Hammer(int threads, std::chrono::milliseconds duration, Body body) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      while (!stop.load()) body(t);
    });
  }
  std::this_thread::sleep_for(duration);
  stop = true;
  for (auto& worker : workers) worker.join();
}

TEST_F(Concurrency, CloseAndReopenWhileOtherThreadsUseTheCamera) {
  for (int index : {kPaxi, kUvc}) {
    SCOPED_TRACE(index);
    auto camera = Camera(index);
    std::vector<OxFormat> formats;
    ASSERT_EQ(OxGetFormatList(camera, formats), 0);
    ASSERT_FALSE(formats.empty());
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread reopener([&] {
      while (!stop.load()) {
        OxClose(camera);
        std::this_thread::yield();
        OxOpen(camera);
      }
    });
    std::vector<uint8_t> frame(static_cast<size_t>(formats[0].width) * formats[0].height * 2);
    Hammer(3, 1500ms, [&](int thread) {
      long value = 0, min = 0, max = 0, step = 0, def = 0;
      int flag = 0;
      switch (thread) {
        case 0: {
          const int got = OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, flag);
          const int set = OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, 0, 0);
          const int range = OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def);
          if ((got != 0 && got != -1) || (set != 0 && set != -1) || (range != 0 && range != -1)) ++unexpected;
          break;
        }
        case 1:
          if (OxSetFormat(camera, formats[0]) == 0) OxStartStreaming(camera);
          OxStopStreaming(camera);
          break;
        default: {
          int size = static_cast<int>(frame.size());
          const auto result = OxGetImage(camera, frame.data(), &size, 20);
          if (result == OX_CAPTURE_SUCCESS && size <= 0) ++unexpected;
        }
      }
    });
    stop = true;
    reopener.join();
    EXPECT_EQ(unexpected.load(), 0);
    // Still a working camera afterwards.
    ASSERT_EQ(OxOpen(camera), 0);
    long value = 0;
    int flag = 0;
    EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, flag), 0);
    OxClose(camera);
  }
}

TEST_F(Concurrency, DiscoveryFromSeveralThreads) {
  std::atomic<int> wrongCount{0};
  Hammer(3, 1500ms, [&](int) {
    std::vector<std::string> names;
    if (OxDiscoverCameraDevices(names) != 3 || names.size() != 3) ++wrongCount;
    for (int index = 0; index < 3; ++index) {
      auto camera = OxInitialCameraDevice(index);
      std::string name;
      if (!camera || OxGetDeviceName(camera, name) != 0 || name.empty()) ++wrongCount;
    }
  });
  EXPECT_EQ(wrongCount.load(), 0);
}

}  // namespace
