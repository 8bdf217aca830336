// The hot-plug callback set, replaced and cleared from inside itself and from other threads while
// it runs, and the process ending at each point of a callback's life.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulated_cameras.h"

namespace {

using namespace std::chrono_literals;

// Counts the calls of one callback and can run something inside the first of them.
class Listener {
 public:
  explicit Listener(std::function<void()> inside = nullptr) : inside_(std::move(inside)) {}

  OxDeviceEventCallback Callback() {
    return [this](OX_DEVICE_EVENT, const std::string&, const std::string&) {
      if (calls_.fetch_add(1) == 0 && inside_) inside_();
    };
  }
  int Calls() const { return calls_.load(); }
  // True once `count` calls came, within a second.
  bool Await(int count) const {
    for (int i = 0; i < 100 && calls_.load() < count; ++i) std::this_thread::sleep_for(10ms);
    return calls_.load() >= count;
  }

 private:
  std::function<void()> inside_;
  std::atomic<int> calls_{0};
};

class DeviceEvents : public EmulatedCameras {
 protected:
  void TearDown() override {
    OxSetDeviceEventCallback(nullptr);
    EmulatedCameras::TearDown();
  }
  // Unplugs or plugs back the plain UVC camera: one event each.
  void Toggle() {
    plugged_ = !plugged_;
    Device(kUvc).SetUnplugged(!plugged_);
  }

  bool plugged_ = true;
};

// What the callback does to itself from inside, and who gets the events after it.
TEST_F(DeviceEvents, TheCallbackMayChangeItselfFromInside) {
  struct Case {
    const char* name;
    bool setOther;     // the callback sets `other` (else it clears itself)
    int ownAfter;      // own calls once three events came
    int otherAfter;    // calls of `other` by then
  };
  const Case cases[] = {
      {"cleared", false, 1, 0},
      {"replaced", true, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listener other;
    std::atomic<int> answer{1};
    Listener own([&] { answer = OxSetDeviceEventCallback(c.setOther ? other.Callback() : nullptr); });
    ASSERT_EQ(OxSetDeviceEventCallback(own.Callback()), 0);
    for (int event = 0; event < 3; ++event) {
      Toggle();
      std::this_thread::sleep_for(60ms);  // the watch looks every 20 ms
    }
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(own.Calls(), c.ownAfter);
    if (c.otherAfter > 0) {
      EXPECT_TRUE(other.Await(c.otherAfter));
    }
    EXPECT_EQ(other.Calls(), c.otherAfter);
    // And from outside afterwards, as ever.
    Listener last;
    ASSERT_EQ(OxSetDeviceEventCallback(last.Callback()), 0);
    Toggle();
    EXPECT_TRUE(last.Await(1));
    ASSERT_EQ(OxSetDeviceEventCallback(nullptr), 0);
    if (!plugged_) Toggle();
  }
}

// Set from another thread while the callback runs: once the set returns, the old callback has
// ended and is not called again.
TEST_F(DeviceEvents, AChangeFromOutsideWaitsForTheCallbackUnderWay) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "cleared" : "replaced");
    std::promise<void> entered;
    std::atomic<bool> running{false};
    Listener own([&] {
      running = true;
      entered.set_value();
      std::this_thread::sleep_for(150ms);
      std::vector<std::string> names;
      OxDiscoverCameraDevices(names);  // an SDK call inside
      running = false;
    });
    Listener other;
    ASSERT_EQ(OxSetDeviceEventCallback(own.Callback()), 0);
    Toggle();
    ASSERT_EQ(entered.get_future().wait_for(1s), std::future_status::ready);
    EXPECT_EQ(OxSetDeviceEventCallback(clear ? OxDeviceEventCallback{} : other.Callback()), 0);
    EXPECT_FALSE(running.load());
    Toggle();
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(own.Calls(), 1);
    EXPECT_EQ(other.Calls(), clear ? 0 : 1);
    OxSetDeviceEventCallback(nullptr);
  }
}

// Each way the process can end while a callback runs: it ends cleanly, and a callback under way
// from another thread's exit finishes first. The application's own exit handlers, which run after
// the SDK's, may still clear the callback but no longer set one. Each in a process of its own.
TEST_F(DeviceEvents, TheProcessMayEndWhileACallbackRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void()> inside;  // what the first call of the callback does
    bool mainExits;                // else the callback ends the process
    const char* log;               // what the child's standard error must show
  };
  const auto busy = [] {
    // Discovery, a camera opened, its features: the manager and the backend in use.
    for (int i = 0; i < 20; ++i) {
      std::vector<std::string> names;
      OxDiscoverCameraDevices(names);
      auto camera = OxInitialCameraDevice(kPaxi);
      OxOpen(camera);
      std::string version;
      OxGetUSBFirmwareVersion(camera, version);
    }
    std::fprintf(stderr, "callback done\n");
  };
  const std::vector<Case> cases = {
      {"the main thread exits while the callback runs SDK calls", busy, true, "callback done"},
      {"the callback ends the process itself", [] { std::exit(0); }, false, ""},
      {"the callback changes the watch while the process ends",
       [] {
         std::this_thread::sleep_for(100ms);  // the main thread is in exit by now
         const int set = OxSetDeviceEventCallback([](OX_DEVICE_EVENT, const std::string&, const std::string&) {});
         const int cleared = OxSetDeviceEventCallback(nullptr);
         std::fprintf(stderr, "set %d cleared %d\n", set, cleared);
       },
       true, "set -1 cleared 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          std::atexit(+[] {
            const int cleared = OxSetDeviceEventCallback(nullptr);
            const int set = OxSetDeviceEventCallback([](OX_DEVICE_EVENT, const std::string&, const std::string&) {});
            std::fprintf(stderr, "late: cleared %d set %d\n", cleared, set);
          });
          std::atomic<bool> started{false};
          OxSetDeviceEventCallback([&](OX_DEVICE_EVENT, const std::string&, const std::string&) {
            if (started.exchange(true)) return;
            c.inside();
          });
          Toggle();
          while (!started.load() || !c.mainExits) std::this_thread::sleep_for(1ms);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), std::string(c.log) + ".*late: cleared 0 set -1");
  }
}

}  // namespace
