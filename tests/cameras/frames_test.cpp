// Hot-plug events, frame metadata and frames read in place, through the public API.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "emulated_cameras.h"
#include "log_capture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kVga = 640;

struct Event {
  OX_DEVICE_EVENT event;
  std::string name;
  std::string path;
};

// Events as the SDK's thread delivers them.
class EventLog {
 public:
  EventLog() {
    EXPECT_EQ(OxSetDeviceEventCallback([this](OX_DEVICE_EVENT e, const std::string& name, const std::string& path) {
                std::lock_guard lock(mutex_);
                events_.push_back({e, name, path});
                added_.notify_all();
              }),
              0);
  }
  ~EventLog() { OxSetDeviceEventCallback(nullptr); }

  // The events once `count` arrived (or after a second, those there are).
  std::vector<Event> Wait(size_t count) {
    std::unique_lock lock(mutex_);
    added_.wait_for(lock, 1s, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<Event> events_;
};

class Frames : public EmulatedCameras {
 protected:
  // The camera streaming its YUY2 type of the given width.
  std::shared_ptr<OxCamera> Streaming(int index, uint16_t width = kVga) {
    auto camera = Camera(index);
    std::vector<OxFormat> formats;
    EXPECT_EQ(OxGetFormatList(camera, formats), 0);
    for (const auto& f : formats) {
      if (f.format == OX_FORMAT_YUY2 && f.width == width) {
        EXPECT_EQ(OxSetFormat(camera, f), 0);
        bytes_ = static_cast<size_t>(f.width) * f.height * 2;
      }
    }
    EXPECT_EQ(OxStartStreaming(camera), 0);
    return camera;
  }

  OX_CAPTURE_RESULT Get(const std::shared_ptr<OxCamera>& camera, OxFrameMetadata& metadata, uint16_t timeout = 1000) {
    frame_.resize(bytes_);
    int size = static_cast<int>(frame_.size());
    return OxGetImageWithMetadata(camera, frame_.data(), &size, timeout, metadata);
  }

  size_t bytes_ = 0;
  std::vector<uint8_t> frame_;
};

TEST_F(Frames, UnplugAndReplugAreReportedWithTheCamerasNameAndPath) {
  std::string name, path;
  {
    auto camera = Camera(kUvc, false);
    OxGetDeviceName(camera, name);
    OxGetDevicePath(camera, path);
  }
  EventLog log;
  Device(kUvc).SetUnplugged(true);
  auto events = log.Wait(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, OX_DEVICE_REMOVAL);
  EXPECT_EQ(events[0].name, name);
  EXPECT_EQ(events[0].path, path);

  Device(kUvc).SetUnplugged(false);
  events = log.Wait(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event, OX_DEVICE_ARRIVAL);
  EXPECT_EQ(events[1].name, name);
  EXPECT_EQ(events[1].path, path);
}

// A restart takes the camera off the bus: the open camera fails as a removed one does, the
// callback reports the removal and, once the camera enumerated again, its arrival, and the camera
// discovery finds then works.
TEST_F(Frames, ResetUvcTakesTheCameraOffTheBusAndBack) {
  auto camera = Streaming(kPaxi);
  std::string name, path, version;
  OxGetDeviceName(camera, name);
  OxGetDevicePath(camera, path);
  OxFrameMetadata metadata;
  ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
  EventLog events;
  LogCapture log;
  ASSERT_EQ(OxResetUVC(camera), 0);
  EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), -1);
  EXPECT_TRUE(log.Contains("UVC: Get Firmware Version Fail"));
  const auto start = Clock::now();
  EXPECT_EQ(Get(camera, metadata, 10000), OX_CAPTURE_DEVICE_BUSY);
  EXPECT_LT(Clock::now() - start, 100ms);
  EXPECT_TRUE(log.Contains("Video recording device invalidated"));

  const auto seen = events.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].event, OX_DEVICE_REMOVAL);
  EXPECT_EQ(seen[1].event, OX_DEVICE_ARRIVAL);
  for (const Event& event : seen) {
    EXPECT_EQ(event.name, name);
    EXPECT_EQ(event.path, path);
  }
  // Back on the bus, but as another device: the old camera object stays gone.
  EXPECT_EQ(OxGetUSBFirmwareVersion(camera, version), -1);
  EXPECT_EQ(OxStopStreaming(camera), -1);
  OxClose(camera);
  std::vector<std::string> names;
  EXPECT_EQ(OxDiscoverCameraDevices(names), 3);
  auto again = Streaming(kPaxi);
  EXPECT_EQ(OxGetUSBFirmwareVersion(again, version), 0);
  EXPECT_EQ(Get(again, metadata), OX_CAPTURE_SUCCESS);
}

TEST_F(Frames, NoEventsAfterTheCallbackIsCleared) {
  int calls = 0;
  ASSERT_EQ(OxSetDeviceEventCallback([&](OX_DEVICE_EVENT, const std::string&, const std::string&) { ++calls; }), 0);
  ASSERT_EQ(OxSetDeviceEventCallback(nullptr), 0);
  Device(kPaxs).SetUnplugged(true);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 0);
}

TEST_F(Frames, RemovalDuringAWaitEndsItAtOnce) {
  auto camera = Streaming(kUvc);
  OxFrameMetadata metadata;
  ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
  auto unplug = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(100ms);
    Device(kUvc).SetUnplugged(true);
  });
  // Frames keep coming until the unplug; the wait that sees it ends at once, not after 10 s.
  OX_CAPTURE_RESULT result = OX_CAPTURE_SUCCESS;
  auto start = Clock::now();
  while (result == OX_CAPTURE_SUCCESS && Clock::now() - start < 2s) result = Get(camera, metadata, 10000);
  unplug.get();
  EXPECT_EQ(result, OX_CAPTURE_FAILED);
  EXPECT_LT(Clock::now() - start, 1s);
  start = Clock::now();
  EXPECT_EQ(Get(camera, metadata, 10000), OX_CAPTURE_DEVICE_BUSY);
  EXPECT_LT(Clock::now() - start, 100ms);
}

TEST_F(Frames, SequenceNumbersHaveNoGapsAtThePacedRate) {
  auto camera = Streaming(kUvc);
  std::vector<OxFrameMetadata> frames(15);
  for (auto& metadata : frames) ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].sequence, frames[i - 1].sequence + 1);
    EXPECT_EQ(frames[i].droppedFrames, 0u);
    ASSERT_TRUE(frames[i].hasDeviceTimestamp);
    // 30 frames a second on the device's clock; the host sees them no earlier than that.
    EXPECT_NEAR(static_cast<double>(frames[i].deviceTimestampUs - frames[i - 1].deviceTimestampUs), 33333.0, 2.0);
    EXPECT_GT(frames[i].hostTimestampUs, frames[i - 1].hostTimestampUs);
  }
  EXPECT_EQ(frames[0].sequence, 1u);  // frame 0 went to StartStreaming
  // The host stamp is on the monotonic clock.
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
  EXPECT_NEAR(static_cast<double>(frames.back().hostTimestampUs), static_cast<double>(now), 50000.0);
}

TEST_F(Frames, ASlowCallerIsToldHowManyFramesItMissed) {
  auto camera = Streaming(kUvc);
  OxFrameMetadata previous, metadata;
  ASSERT_EQ(Get(camera, previous), OX_CAPTURE_SUCCESS);
  uint64_t dropped = 0;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(120ms);  // three to four frame periods
    ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
    EXPECT_EQ(metadata.droppedFrames, metadata.sequence - previous.sequence - 1);
    EXPECT_GE(metadata.droppedFrames, 2u);
    dropped += metadata.droppedFrames;
    previous = metadata;
  }
  // A frame read through OxGetImage counts as handed out too.
  int size = static_cast<int>(frame_.size());
  ASSERT_EQ(OxGetImage(camera, frame_.data(), &size, 1000), OX_CAPTURE_SUCCESS);
  ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
  EXPECT_EQ(metadata.droppedFrames, 0u);
  EXPECT_GE(dropped, 10u);
}

// A frame's host time is when the camera had it complete, however late the reader comes for it:
// frames keep the spacing the camera's own clock gives them.
TEST_F(Frames, HostTimesAreTakenAtCapture) {
  const auto nowUs = [] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
  };
  auto camera = Streaming(kUvc);
  OxFrameMetadata first;
  ASSERT_EQ(Get(camera, first), OX_CAPTURE_SUCCESS);
  ASSERT_TRUE(first.hasDeviceTimestamp);
  const auto sameSpacing = [&](const OxFrameMetadata& m) {
    EXPECT_NEAR(static_cast<double>(m.hostTimestampUs - first.hostTimestampUs),
                static_cast<double>(m.deviceTimestampUs - first.deviceTimestampUs), 2.0);
  };
  for (const auto late : {0ms, 50ms, 10ms, 80ms}) {
    SCOPED_TRACE(late.count());
    std::this_thread::sleep_for(late);  // more than a frame period: the newest frame waits complete
    const uint64_t asked = nowUs();
    OxFrameMetadata metadata;
    ASSERT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);
    sameSpacing(metadata);
    if (late >= 50ms) {
      EXPECT_LT(metadata.hostTimestampUs, asked);
    }
  }
  std::this_thread::sleep_for(50ms);
  const uint64_t asked = nowUs();
  OxBorrowedFrame lent;
  ASSERT_EQ(OxBorrowImage(camera, lent, 1000, 1000), OX_CAPTURE_SUCCESS);
  sameSpacing(lent.metadata);
  EXPECT_LT(lent.metadata.hostTimestampUs, asked);
  EXPECT_EQ(OxReturnImage(camera, lent), 0);
}

TEST_F(Frames, ABorrowedFrameIsTheFrameInPlaceUntilItIsReturned) {
  auto camera = Streaming(kUvc);
  OxBorrowedFrame frame;
  ASSERT_EQ(OxBorrowImage(camera, frame, 1000, 1000), OX_CAPTURE_SUCCESS);
  ASSERT_NE(frame.data, nullptr);
  ASSERT_EQ(static_cast<size_t>(frame.size), bytes_);
  EXPECT_TRUE(frame.metadata.hasDeviceTimestamp);
  const std::vector<uint8_t> copy(frame.data, frame.data + frame.size);
  {
    LogCapture log;
    OxFrameMetadata metadata;
    EXPECT_EQ(Get(camera, metadata), OX_CAPTURE_FAILED);  // one frame out at a time
    EXPECT_TRUE(log.Contains("is still borrowed"));
  }
  std::this_thread::sleep_for(100ms);  // frames go on being produced meanwhile
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), frame.data));
  EXPECT_EQ(OxReturnImage(camera, frame), 0);
  EXPECT_EQ(OxReturnImage(camera, frame), -1);  // given back once

  OxBorrowedFrame next;
  ASSERT_EQ(OxBorrowImage(camera, next, 1000, 1000), OX_CAPTURE_SUCCESS);
  EXPECT_GT(next.metadata.sequence, frame.metadata.sequence);
  EXPECT_EQ(next.metadata.droppedFrames, next.metadata.sequence - frame.metadata.sequence - 1);
  EXPECT_NE(next.token, frame.token);
  EXPECT_EQ(OxReturnImage(camera, next), 0);
}

TEST_F(Frames, AFrameKeptPastItsTimeIsTakenBackWithAWarning) {
  auto camera = Streaming(kUvc);
  OxBorrowedFrame frame;
  ASSERT_EQ(OxBorrowImage(camera, frame, 1000, 50), OX_CAPTURE_SUCCESS);
  std::this_thread::sleep_for(80ms);
  LogCapture log;
  OxBorrowedFrame next;
  ASSERT_EQ(OxBorrowImage(camera, next, 1000, 50), OX_CAPTURE_SUCCESS);
  EXPECT_TRUE(log.Contains("not returned within 50 ms"));
  EXPECT_EQ(OxReturnImage(camera, frame), -1);  // too late
  EXPECT_EQ(OxReturnImage(camera, next), 0);

  // Late with no read in between: the loan ended at its time all the same.
  ASSERT_EQ(OxBorrowImage(camera, frame, 1000, 50), OX_CAPTURE_SUCCESS);
  std::this_thread::sleep_for(80ms);
  LogCapture late;
  EXPECT_EQ(OxReturnImage(camera, frame), -1);
  EXPECT_TRUE(late.Contains("not returned within 50 ms"));
  OxFrameMetadata metadata;
  EXPECT_EQ(Get(camera, metadata), OX_CAPTURE_SUCCESS);  // nothing is out any more
}

// A frame that is not the camera's loan ends nothing: the loan stays out, its bytes untouched.
TEST_F(Frames, OnlyTheLoansOwnFrameEndsIt) {
  struct Case {
    const char* name;
    // The frame handed back to `camera` while it lends `own`.
    std::function<OxBorrowedFrame(std::shared_ptr<OxCamera>& camera)> stranger;
  };
  const std::vector<Case> cases = {
      {"another camera's frame",
       [this](std::shared_ptr<OxCamera>&) {
         auto other = Streaming(kPaxi);
         OxBorrowedFrame frame;
         EXPECT_EQ(OxBorrowImage(other, frame, 1000, 1000), OX_CAPTURE_SUCCESS);
         EXPECT_EQ(OxReturnImage(other, frame), 0);
         return frame;
       }},
      {"a frame of the camera before a close and reopen",
       [this](std::shared_ptr<OxCamera>& camera) {
         OxBorrowedFrame frame;
         EXPECT_EQ(OxBorrowImage(camera, frame, 1000, 50), OX_CAPTURE_SUCCESS);
         OxClose(camera);  // takes the frame back once its time is over
         camera = Streaming(kUvc);
         return frame;
       }},
      {"a frame never lent", [](std::shared_ptr<OxCamera>&) { return OxBorrowedFrame{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = Streaming(kUvc);
    const OxBorrowedFrame stranger = c.stranger(camera);
    OxBorrowedFrame own;
    ASSERT_EQ(OxBorrowImage(camera, own, 1000, 5000), OX_CAPTURE_SUCCESS);
    EXPECT_NE(own.token, stranger.token);
    const std::vector<uint8_t> copy(own.data, own.data + own.size);
    EXPECT_EQ(OxReturnImage(camera, stranger), -1);
    OxFrameMetadata metadata;
    EXPECT_EQ(Get(camera, metadata), OX_CAPTURE_FAILED);  // still lent
    std::this_thread::sleep_for(80ms);                    // frames go on being produced
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), own.data));
    EXPECT_EQ(OxReturnImage(camera, own), 0);
  }
}

TEST_F(Frames, ABorrowedFrameIsNotFreedUnderItsReader) {
  auto camera = Streaming(kUvc);
  OxBorrowedFrame frame;
  ASSERT_EQ(OxBorrowImage(camera, frame, 1000, 5000), OX_CAPTURE_SUCCESS);
  const std::vector<uint8_t> copy(frame.data, frame.data + frame.size);
  // A stop waits for the frame to come back.
  auto stop = std::async(std::launch::async, [&] { return OxStopStreaming(camera); });
  EXPECT_EQ(stop.wait_for(150ms), std::future_status::timeout);
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), frame.data));
  EXPECT_EQ(OxReturnImage(camera, frame), 0);
  EXPECT_EQ(stop.get(), 0);

  // Unplugged while lent, the buffer stays the reader's.
  ASSERT_EQ(OxStartStreaming(camera), 0);
  ASSERT_EQ(OxBorrowImage(camera, frame, 1000, 5000), OX_CAPTURE_SUCCESS);
  const std::vector<uint8_t> second(frame.data, frame.data + frame.size);
  Device(kUvc).SetUnplugged(true);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), frame.data));
  EXPECT_EQ(OxReturnImage(camera, frame), 0);
}

TEST_F(Frames, FrameFunctionsCheckTheirCamera) {
  OxFrameMetadata metadata;
  OxBorrowedFrame frame;
  uint8_t byte = 0;
  int size = 1;
  EXPECT_EQ(OxGetImageWithMetadata(nullptr, &byte, &size, 10, metadata), OX_CAPTURE_FAILED);
  EXPECT_EQ(OxBorrowImage(nullptr, frame, 10, 10), OX_CAPTURE_FAILED);
  EXPECT_EQ(OxReturnImage(nullptr, frame), -1);
  auto closed = Camera(kUvc, false);
  EXPECT_EQ(OxBorrowImage(closed, frame, 10, 10), OX_CAPTURE_FAILED);
  EXPECT_EQ(OxReturnImage(closed, frame), -1);
  auto idle = Camera(kUvc);  // open, not streaming: nothing arrives
  EXPECT_EQ(OxBorrowImage(idle, frame, 10, 10), OX_CAPTURE_NO_FRAME);
}

}  // namespace
