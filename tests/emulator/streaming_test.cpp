// The streaming face: open, start, frames at the media type's rate, and the classified results.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "camemu/inspector.h"
#include "device_requests.h"
#include "frames/frame_source.h"

namespace camemu::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A small camera at one frame per second, so that waits are unmistakable.
std::shared_ptr<Camera> SlowCamera(bool freeRunning = false) {
  // Starts from the uvc preset and swaps in two 64x48 types at one frame per second: YUY2 at index
  // 0 and MJPG at index 1, the indexes that Start takes.
  DeviceConfig config = PresetConfig("uvc");
  config.mediaTypes = {{PixelFormat::YUY2, 64, 48, 1, 1}, {PixelFormat::MJPG, 64, 48, 1, 1}};
  config.freeRunning = freeRunning;
  return World::Build({config})->Cameras().at(0);
}

class StreamingTest : public ::testing::Test {
 protected:
  void Start(size_t index = 0) {
    ASSERT_EQ(camera->OpenStream(), Status::Ok);
    ASSERT_EQ(camera->StartStream(index), Status::Ok);
  }
  // Each test gets its own camera; tests that need another setup overwrite this member before
  // calling Start.
  std::shared_ptr<Camera> camera = SlowCamera();
  // 64 x 48 pixels at two bytes each is 6144 bytes, exactly one YUY2 frame.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 48 * 2);
};

// Starting needs an open stream, an index past the two media types stalls, and after StopStream
// reads report NotStreaming again.
TEST_F(StreamingTest, StreamingNeedsOpenAndAValidMediaType) {
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::NotStreaming);
  EXPECT_EQ(camera->StartStream(0), Status::Stall);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  EXPECT_EQ(camera->StartStream(2), Status::Stall);
  EXPECT_EQ(camera->StartStream(0), Status::Ok);
  camera->StopStream();
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::NotStreaming);
}

TEST_F(StreamingTest, FirstFrameAfterOneFramePeriodThenOnePerPeriod) {
  DrivenClock clock;
  Start();
  const auto start = DrivenClock::Now();
  // The first frame falls due at one second, so 999 ms is just short; the next read then waits
  // only the remaining 1 ms and a nanosecond.
  EXPECT_EQ(camera->ReadFrame(buffer, 999ms).status, Status::Timeout);
  FrameResult first = camera->ReadFrame(buffer, 100ms);
  ASSERT_EQ(first.status, Status::Ok);
  EXPECT_EQ(DrivenClock::Now() - start, 1s + 1ns);  // the wait ends as the frame appears
  EXPECT_EQ(first.sequence, 0u);
  EXPECT_EQ(first.size, buffer.size());
  // The same frame the source renders for that sequence number.
  auto source = MakeFrameSource(camera->MediaTypes()[0], false);
  // A fresh source for the same media type renders frame 0 alike, so the delivered bytes can be
  // compared.
  auto expected = source->Frame(0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));

  EXPECT_EQ(camera->ReadFrame(buffer, 50ms).status, Status::Timeout);
  FrameResult second = camera->ReadFrame(buffer, 3000ms);
  ASSERT_EQ(second.status, Status::Ok);
  EXPECT_EQ(second.sequence, 1u);
  EXPECT_EQ(DrivenClock::Now() - start, 2s + 1ns);
  // Device timestamps are one 1 fps period, 1000000 microseconds, apart.
  EXPECT_EQ(second.deviceTimeUs - first.deviceTimeUs, 1'000'000u);
}

TEST_F(StreamingTest, StartUpDelayPostponesTheFirstFrame) {
  DrivenClock clock;
  DeviceTiming timing;
  timing.streamStart = 300ms;
  camera->Inspect().SetTiming(timing);
  Start();
  const auto start = DrivenClock::Now();
  ASSERT_EQ(camera->ReadFrame(buffer, 5000ms).status, Status::Ok);
  // The 300 ms start delay comes before the first one-second period: 1300 ms plus the nanosecond.
  EXPECT_EQ(DrivenClock::Now() - start, 1300ms + 1ns);
}

// The ISP held in reset and the micro-controller in its boot-strap loader send no picture; the
// frames that fell due meanwhile never come, the next one after the release does.
TEST_F(StreamingTest, NoFramesWhileTheChipBeforeTheSensorIsHeld) {
  struct Hold {
    const char* preset;
    uint8_t selector, hold, release;
  };
  // paxi holds with 0 and releases with 1 on selector 9; paxs is the other way round on selector
  // 12.
  for (const Hold& h : {Hold{"paxi", 9, 0, 1}, Hold{"paxs", 12, 1, 0}}) {
    SCOPED_TRACE(h.preset);
    DrivenClock clock;
    DeviceConfig config = PresetConfig(h.preset);
    config.mediaTypes = {{PixelFormat::YUY2, 64, 48, 1, 1}};
    // Replaces the fixture's camera so that Start opens this one.
    camera = World::Build({config})->Cameras().at(0);
    Start();
    ASSERT_EQ(XuSet(*camera, h.selector, {h.hold}), Status::Ok);
    EXPECT_EQ(camera->ReadFrame(buffer, 2500ms).status, Status::Timeout);
    ASSERT_EQ(XuSet(*camera, h.selector, {h.release}), Status::Ok);
    const FrameResult next = camera->ReadFrame(buffer, 2000ms);
    ASSERT_EQ(next.status, Status::Ok);
    // Frames due at 1 s and 2 s, sequences 0 and 1, fell inside the 2500 ms hold and are lost; the
    // one due at 3 s keeps its count, 2.
    EXPECT_EQ(next.sequence, 2u);
  }
}

TEST_F(StreamingTest, TooSmallLeavesTheFrameForTheNextRead) {
  DrivenClock clock;
  Start();
  std::vector<uint8_t> small(100);
  FrameResult r = camera->ReadFrame(small, 1500ms);
  EXPECT_EQ(r.status, Status::TooSmall);
  EXPECT_EQ(r.size, buffer.size());
  // TooSmall reports the size needed and leaves the frame queued, so a big enough read gets the
  // same sequence within 100 ms.
  EXPECT_EQ(camera->ReadFrame(buffer, 100ms).sequence, r.sequence);
}

TEST_F(StreamingTest, MjpgFramesAreJpegs) {
  DrivenClock clock;
  Start(1);
  FrameResult r = camera->ReadFrame(buffer, 1500ms);
  ASSERT_EQ(r.status, Status::Ok);
  ASSERT_GT(r.size, 4u);
  EXPECT_EQ(buffer[0], 0xFF);
  // 0xFF 0xD8 is the JPEG start-of-image marker.
  EXPECT_EQ(buffer[1], 0xD8);
}

TEST_F(StreamingTest, WaitingReaderLearnsOfStopAndUnplug) {
  // No DrivenClock here, so these waits pass in real time, and the 50 ms sleeps give the other
  // thread time to start waiting.
  Start();
  ASSERT_EQ(camera->ReadFrame(buffer, 1500ms).status, Status::Ok);
  auto waiting = std::async(std::launch::async, [&] { return camera->ReadFrame(buffer, 5000ms); });
  std::this_thread::sleep_for(50ms);
  camera->StopStream();
  EXPECT_EQ(waiting.wait_for(500ms), std::future_status::ready);
  EXPECT_EQ(waiting.get().status, Status::NotStreaming);

  // StartStream works again after a stop without a second OpenStream.
  ASSERT_EQ(camera->StartStream(0), Status::Ok);
  ASSERT_EQ(camera->ReadFrame(buffer, 1500ms).status, Status::Ok);
  auto unplugged =
      std::async(std::launch::async, [&] { return camera->ReadFrame(buffer, 5000ms); });
  std::this_thread::sleep_for(50ms);
  camera->Inspect().SetUnplugged(true);
  EXPECT_EQ(unplugged.wait_for(500ms), std::future_status::ready);
  EXPECT_EQ(unplugged.get().status, Status::Gone);
  // Once the camera is unplugged, later reads and opens also report Gone.
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::Gone);
  EXPECT_EQ(camera->OpenStream(), Status::Gone);
}

TEST_F(StreamingTest, CameraHeldByAnotherApplicationIsBusy) {
  camera->Inspect().SetInUse(true);
  EXPECT_EQ(camera->OpenStream(), Status::Busy);
  camera->Inspect().SetInUse(false);
  EXPECT_EQ(camera->OpenStream(), Status::Ok);
}

TEST_F(StreamingTest, NthFrameFaultFailsThatRead) {
  camera = SlowCamera(true);
  // Free running makes 0 ms reads succeed; the fault fails the second frame transfer with a stall,
  // and the third read still gets sequence 1, so the failed read used up no frame. All three
  // transfers are counted.
  camera->Inspect().FailTransfer({{TransferKind::Frame, 0}, 2});
  Start();
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::Ok);
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::Stall);
  FrameResult third = camera->ReadFrame(buffer, 0ms);
  EXPECT_EQ(third.status, Status::Ok);
  EXPECT_EQ(third.sequence, 1u);
  EXPECT_EQ(camera->Inspect().TransferCount({TransferKind::Frame, 0}), 3u);
}

TEST_F(StreamingTest, FrameFaultsMissAFrameOrEndTheStream) {
  DrivenClock clock;
  // Transfer 1 is dropped and transfer 3 ends the stream.
  camera->Inspect().FailTransfer({{TransferKind::Frame, 0}, 1, TransferEffect::Drop});
  camera->Inspect().FailTransfer({{TransferKind::Frame, 0}, 3, TransferEffect::End});
  Start();
  const auto start = DrivenClock::Now();
  EXPECT_EQ(camera->ReadFrame(buffer, 1500ms).status, Status::Timeout);  // the first never comes
  // The dropped frame leaves the read to run its full limit.
  EXPECT_EQ(DrivenClock::Now() - start, 1500ms);
  // Unlike frames lost while held, a dropped frame takes no sequence number, so the frame due at 2
  // s is sequence 0.
  FrameResult next = camera->ReadFrame(buffer, 1500ms);
  ASSERT_EQ(next.status, Status::Ok);
  EXPECT_EQ(next.sequence, 0u);  // appeared meanwhile
  // Transfer 3, due at 3 s, ends the stream, and it stays ended.
  EXPECT_EQ(camera->ReadFrame(buffer, 1500ms).status, Status::NotStreaming);
  EXPECT_EQ(camera->ReadFrame(buffer, 0ms).status, Status::NotStreaming);
}

TEST(FreeRunning, EveryReadGetsTheNextFrameAtOnce) {
  auto camera = SlowCamera(true);
  ASSERT_EQ(camera->OpenStream(), Status::Ok);
  ASSERT_EQ(camera->StartStream(0), Status::Ok);
  std::vector<uint8_t> buffer(64 * 48 * 2);
  auto start = Clock::now();
  for (uint64_t n = 0; n < 100; ++n) {
    FrameResult r = camera->ReadFrame(buffer, 0ms);
    ASSERT_EQ(r.status, Status::Ok);
    ASSERT_EQ(r.sequence, n);
  }
  // A hundred frames at a nominal 1 fps must arrive in under a second of real time.
  EXPECT_LT(Clock::now() - start, 1s);
}

}  // namespace
}  // namespace camemu::test
